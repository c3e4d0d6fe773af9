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

// Display and syntax colouring.
void init_display(int query);
void reset_display();
int display_exists();                              // 1 once the screen image exists
void update(Line* hint, int force, int keep_message);
void show_message_now();                           // flush(): draw MESSAGE_BUFFER at once
void init_default_syntax_table();
// The screen-row table and the top-line choice, used by the window ring.
void touch_screen_rows(int first, int count, int forget); // mark rows changed (forget: drop their lines)
Line* screen_row_line(int row);                    // line last drawn on a screen row; null if none
Line* top_line_for_window();                       // line for MWindow's first row so CLine shows
int redraw();                                      // clear the screen and redraw everything
// The shown cells of the cursor's row follow a fast-path insertion or deletion.
void note_cell_inserted(int c);
void note_cell_deleted();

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

// Display.
void refresh_window_record(); // the typing fast path skipped an update: re-read the window's lines

// The keyboard-macro flags saved by the macro commands, put back when a
// minibuffer read ends.
void restore_saved_macro_flags();
// The internal commands by name, in table order: row i's name, null past the end.
const char* command_table_name(int i);
int command_table_size();

} // namespace mox

namespace mox {
int message_line_showing(); // the message line still shows a message from an earlier update
}
