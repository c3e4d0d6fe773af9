// main/stubs.h -- operations of subsystems that are not built yet, which the
// start-up, the main loop, the reporting functions and the exits call at their
// designed places. Each does nothing (or the least that keeps the program
// going) until its subsystem lands: whoever builds one moves its declaration
// to the subsystem's own header and deletes the stub from stubs.cpp.
#pragma once
#include "file/file_read.h"  // select_mode_from_file, check_all_files_changed, find_file
#include "file/file_write.h" // autosave_buffer, autosaveall
#include "keys/dispatch.h"
#include "keys/macro.h"
#include "platform/keyboard.h" // read_key, input_pending, init_tty, release_tty, discard_input

namespace mox {

struct Buffer;
struct Line;


// Keymaps, dispatch and keyboard macros: keys/dispatch.h and keys/macro.h,
// included above for the callers that still reach them through this header.



} // namespace mox
