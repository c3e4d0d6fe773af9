// file/file_glue.h -- what the file layer needs from other subsystems (the
// interpreter's hooks, the minibuffer's question, motion, the buffer list,
// windows), in one place.
#pragma once

namespace mox {

struct Buffer;

// Run a hook with up to two string arguments (null ones are not pushed).
// 1 when it was defined, ran, and no error is pending afterwards.
int run_hook_with_strings(const char* name, const char* a, const char* b);
// The same for a hook that leaves a string: *out gets a malloc'd copy, or
// null when the hook left none.
int run_hook_for_string(const char* name, const char* a, const char* b, char** out);

// The minibuffer's yes/no question: 1 yes, 0 no, -1 aborted.
int ask_yes_no(const char* prompt);

void goto_beginning_of_buffer(); // bob
void goto_end_of_buffer();       // eob
// Kill a buffer that is not modified (delbuf asks no question then).
void kill_buffer(Buffer* b);
void set_previous_buffer(Buffer* b);
void show_current_buffer();      // the current window shows CBuf
void request_full_update();      // full_update_pending

} // namespace mox
