// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "main/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include "text/line.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace mox {

static int screen_image = 0;

void prepare_console() {}
void clear_screen() {}
void init_tty() {}
void release_tty() {}
void discard_input() {}

void init_display(int) { screen_image = 1; }
void reset_display() {}
int display_exists() { return screen_image; }
void update(Line*, int, int) {}
void show_message_now() {}
void init_default_syntax_table() {}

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
    if (read(0, &c, 1) != 1) quit_mox_from_stub();
    return 0;
}
int last_command_was_self_insert() { return 0; }

int LAST_CHAR = 0;
const void* Last_Command_Function = nullptr;
int* Prefix_Argument = nullptr;
int Sequence_Pending = 0;
int getkey() { return read_key(); }
void beep() {}

int input_pending(int) { return 0; }

void refresh_window_record() {}
int window_line() { return 0; }
void recenter(int) {}
int pop2buf(const char*) { return 0; }
void other_window() {}

int exit_mini() { return 1; }
int get_yes_no(const char*) { return -1; }

int CASE_SEARCH = 0;

int save_file_with_backup(const char*, const char*) { return -1; }


int read_key() {
    int c = getchar();
    if (c == EOF) { Keyboard_Quit = 1; Error_Code = 2; return 7; }
    for (int d = c; d != '\n' && d != EOF;) d = getchar();
    return c;
}

void set_completion_functions(int (*)(char*), int (*)(char*)) {}
char* read_from_minibuffer(const char*, const char*, const char*) { return nullptr; }

// A plain forward search, exact bytes, line by line.
int search_lines(const char* key, int dir, int) {
    int n = static_cast<int>(strlen(key));
    if (n == 0 || dir != 1) return 0;
    Line* l = CLine;
    int from = Point, ln = LineNum;
    for (; l; l = l->next, ln++, from = 0) {
        for (int i = from; i + n <= l->len; i++) {
            if (memcmp(l->data + i, key, static_cast<size_t>(n)) == 0) {
                CLine = l; Point = i; LineNum = ln;
                return n;
            }
        }
    }
    return 0;
}
int replace_chars(int n, const char* new_text) {
    if (CBuf->flags & READ_ONLY) { error("Buffer is read only!"); return 1; }
    if (n < 0) return 0;
    delete_chars(n);
    insert_string(new_text);
    return static_cast<int>(strlen(new_text));
}

int write_buffer_cmd() { return 0; }

void select_mode_from_file() {}
int autosave_buffer(Buffer*) { return 0; }
void autosaveall() {}
void check_all_files_changed() {}
int find_file(const char*) { return 0; }

} // namespace mox

namespace mox {
int message_line_showing() { return 0; }
}
