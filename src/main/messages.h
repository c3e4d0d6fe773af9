// main/messages.h -- how every part of the editor reports to the user, and
// the global error state.
#pragma once
#include <atomic>

namespace mox {

extern std::atomic<int> Error_Code;    // 0 none, 1 error(), 2 user break, others the interpreter's
extern std::atomic<int> Keyboard_Quit; // 1 when the abort character arrived
extern char Error_Message[256];        // first error text since the screen last showed one
extern char MESSAGE_BUFFER[256];       // current informational message ("" or text)
extern int BATCH;                      // 0 interactive, 1 -batch, 2 -script
extern int Secure_Mode;                // set by -secure

void message(const char* s);
void error(const char* s);
void flush(const char* s);
[[noreturn]] void exit_error(const char* s);

} // namespace mox
