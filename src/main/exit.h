// main/exit.h -- the orderly ends of the program, and the reporting hooks
// that bind message(), error() and the fatal exit to the layers above them.
#pragma once

namespace mox {

[[noreturn]] void quit_mox(); // autosave the save-without-asking buffers, status 0
int exit_mox();               // runs exit_hook, offers to save, then quit_mox

// Fills in Message_Hooks (platform/messages.h) with the display, keyboard,
// macro and autosave operations.
void bind_message_hooks();

} // namespace mox
