// main/messages.h -- how every part of the editor reports to the user, the
// global error state and the ways the program ends.
#pragma once
#include "qwel/qwel.h"

#include <atomic>
#include <string>

namespace mox {

// The one error code, shared with the interpreter (which owns it): 0 none,
// 1 error(), 2 user break, others the interpreter's.
using qwel::Error_Code;
extern std::atomic<int> Keyboard_Quit; // 1 when the abort character arrived
extern char Error_Message[256];        // first error text since the screen last showed one
extern char MESSAGE_BUFFER[256];       // current informational message; "" when none, " " for an empty one
extern int BATCH;                      // 0 interactive, 1 -batch, 2 -script
extern int Secure_Mode;                // set by -secure
extern const char MOX_VERSION[];       // "0.F97.13"

void message(const char* s);  // the current message (also to stderr in batch modes)
void error(const char* s);    // an editor error: stops macros and typed-ahead input
void flush(const char* s);    // message(s), drawn at once
// printf-style formatting bounded to a message's 255 bytes.
std::string format_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- ending the program ----------------------------------------------------
[[noreturn]] void exit_error(const char* s); // the fatal exit: autosave, message, dump, status 255
[[noreturn]] void quit_mox(int status = 0);  // autosave the save-without-asking buffers, then exit
int exit_mox();                              // runs exit_hook, offers to save, then quit_mox

} // namespace mox
