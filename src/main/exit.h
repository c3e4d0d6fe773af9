// main/exit.h -- the orderly ends of the program, and the reporting hooks
// that bind message(), error() and the fatal exit to the layers above them.
#pragma once

namespace mox {

[[noreturn]] void quit_mox(); // autosave the save-without-asking buffers, status 0
[[noreturn]] void quit_mox_status(int status); // the same with another exit status
int exit_mox();               // runs exit_hook, offers to save, then quit_mox
// Suspends the editor ("^Z", the intrinsic suspend): as a stopped job where
// the shell has job control, else an interactive shell between suspend_hook
// and resume_hook. -1 refused, 0 not suspended through the hooks, 1 resumed.
int sys_spawn_cmd();

// Fills in Message_Hooks (platform/messages.h) with the display, keyboard,
// macro and autosave operations.
void bind_message_hooks();

} // namespace mox
