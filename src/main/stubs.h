// main/stubs.h -- operations of subsystems that are not built yet, which the
// start-up, the main loop, the reporting functions and the exits call at their
// designed places. Each does nothing (or the least that keeps the program
// going) until its subsystem lands: whoever builds one moves its declaration
// to the subsystem's own header and deletes the stub from stubs.cpp.
#pragma once
#include "file/file_read.h"  // select_mode_from_file, check_all_files_changed, find_file
#include "file/file_write.h" // autosave_buffer, autosaveall
#include "platform/keyboard.h" // read_key, input_pending, init_tty, release_tty, discard_input

namespace mox {

struct Buffer;
struct Line;


// Keymaps, dispatch and keyboard macros.
extern int EXECUTING_MACRO;
extern int DEFINING_MACRO;
void init_global_keymap();                         // the "global" keymap with its default bindings
int make_mini_keymap();                            // "Mini_Map"; 0 on allocation failure
void stop_keyboard_macros();                       // error(): macros off, pending input and prefix argument cleared
void clear_prefix_argument();
int prefix_argument_pending();                     // 1 while a prefix argument waits for the next command
int dispatching_key_command();                     // 1 while the dispatcher runs a key's internal command
void clear_macro_string_input();
int dispatch_one_command();
int last_command_was_self_insert();

// Keys and dispatch: what the editing commands read.
extern int LAST_CHAR;                     // the last key byte read
extern const void* Last_Command_Function; // target of the last executed binding (a command's function)
extern int* Prefix_Argument;              // the pending repeat count, or null
extern int Sequence_Pending;              // set while a key sequence is being read
int getkey();                             // the next key through macros and the keyboard
void beep();


// Minibuffer.
int exit_mini();
int get_yes_no(const char* prompt);       // 1 yes, 0 no, -1 aborted
// The completion functions of the next read, and the read itself (a malloc'ed
// answer, or null when aborted).
void set_completion_functions(int (*first)(char*), int (*next)(char*));
char* read_from_minibuffer(const char* prompt, const char* dflt, const char* initial);

} // namespace mox
