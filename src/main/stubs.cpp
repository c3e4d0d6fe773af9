// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "platform/files.h"

#include "display/window.h"
#include "platform/messages.h"
#include "text/buffer.h"

#include <cstdio>


namespace mox {


int EXECUTING_MACRO = 0;
int DEFINING_MACRO = 0;
void init_global_keymap() {}
int make_mini_keymap() { return 1; }
void stop_keyboard_macros() { EXECUTING_MACRO = 0; DEFINING_MACRO = 0; }
void clear_prefix_argument() {}
int prefix_argument_pending() { return 0; }
int dispatching_key_command() { return 0; }
void clear_macro_string_input() {}
// Until keys are read for real: one byte of input is one command; the end
// of input ends the program, so an interactive run cannot spin.
void quit_mox_from_stub();
int dispatch_one_command() {
    unsigned char c;
    if (sys_read(0, reinterpret_cast<char*>(&c), 1) != 1) quit_mox_from_stub();
    return 0;
}
int last_command_was_self_insert() { return 0; }

int LAST_CHAR = 0;
const void* Last_Command_Function = nullptr;
int* Prefix_Argument = nullptr;
int Sequence_Pending = 0;
int getkey() { return read_key(); }
void beep() {}


int exit_mini() { return 1; }
int get_yes_no(const char*) { return -1; }
void set_completion_functions(int (*)(char*), int (*)(char*)) {}
char* read_from_minibuffer(const char*, const char*, const char*) { return nullptr; }

} // namespace mox
