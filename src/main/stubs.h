// main/stubs.h -- operations of subsystems that are not built yet, which the
// start-up, the main loop, the reporting functions and the exits call at their
// designed places. Each does nothing (or the least that keeps the program
// going) until its subsystem lands: whoever builds one moves its declaration
// to the subsystem's own header and deletes the stub from stubs.cpp.
#pragma once

namespace mox {

struct Buffer;
struct Line;

// Console and keyboard.
void prepare_console();
void clear_screen();
void init_tty();
void release_tty();
void discard_input();

// Display and syntax colouring.
void init_display(int query);
void reset_display();
int display_exists();                              // 1 once the screen image exists
void update(Line* hint, int force, int keep_message);
void show_message_now();                           // flush(): draw MESSAGE_BUFFER at once
void init_default_syntax_table();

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

// Keyboard input: one key straight from the keyboard layer (in the batch
// modes the first character of a line of standard input; the abort
// character 7 at its end).

// Minibuffer: the completion functions of the next read, and the read itself
// (a malloc'ed answer, or null when aborted).
void set_completion_functions(int (*first)(char*), int (*next)(char*));
char* read_from_minibuffer(const char* prompt, const char* dflt, const char* initial);

// Search and replace: a plain search (direction 1 or -1, line budget 0 for
// none) that moves the point to the match and returns the key's length, or 0;
// and replacing n characters at the point by a new text.
int search_lines(const char* key, int dir, int budget);
int replace_chars(int n, const char* new_text);

// Files: the write_buffer command (prompts "Write to file:").
int write_buffer_cmd();

// Keys and dispatch: what the editing commands read.
extern int LAST_CHAR;                     // the last key byte read
extern const void* Last_Command_Function; // target of the last executed binding (a command's function)
extern int* Prefix_Argument;              // the pending repeat count, or null
extern int Sequence_Pending;              // set while a key sequence is being read
int getkey();                             // the next key through macros and the keyboard
void beep();

// Keyboard layer.
int read_key();                           // the next input byte (batch: first byte of a line of stdin)
int input_pending(int tenths);

// Display and windows.
void refresh_window_record();             // the typing fast path skipped an update: re-read the window's lines
int window_line();                        // row of MWindow showing CLine, from 1; 0 when it shows another buffer
void recenter(int n);                     // CLine on row n of MWindow
int pop2buf(const char* name);            // show the buffer in another window and select it
void other_window();                      // select the next window of the ring

// Minibuffer.
int exit_mini();
int get_yes_no(const char* prompt);       // 1 yes, 0 no, -1 aborted

// Search.
extern int CASE_SEARCH;                   // non-zero: searches and looking_at respect case

// Files.
int save_file_with_backup(const char* dir, const char* file); // bytes written, negative on failure

// Editing, buffers and files.
void select_mode_from_file();
int autosave_buffer(Buffer* b);
void autosaveall();
void check_all_files_changed();
int find_file(const char* path);

} // namespace mox

namespace mox {
int message_line_showing(); // the message line still shows a message from an earlier update
}
