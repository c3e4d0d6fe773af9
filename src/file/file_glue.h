// file/file_glue.h -- what the file layer needs from subsystems that are
// built elsewhere (the interpreter's hooks, motion, regions, the buffer list,
// windows), in one place, so that each has exactly one call site to change
// when the real operation lands.
#pragma once

namespace mox {

struct Buffer;

// Run a hook with up to two string arguments (null ones are not pushed).
// 1 when it was defined, ran, and no error is pending afterwards.
int run_hook_with_strings(const char* name, const char* a, const char* b);
// The same for a hook that leaves a string: *out gets a malloc'd copy, or
// null when the hook left none.
int run_hook_for_string(const char* name, const char* a, const char* b, char** out);

void goto_beginning_of_buffer(); // bob
void goto_end_of_buffer();       // eob
// Put the point at the later end of the region (pushing a spot first when
// `push`); "Set mark first." and 0 without a mark.
int check_region(int push);
// Kill a buffer that is not modified (delbuf without its question).
void kill_buffer(Buffer* b);
void set_previous_buffer(Buffer* b);
void show_current_buffer();      // the current window shows CBuf
void request_full_update();      // full_update_pending

} // namespace mox
