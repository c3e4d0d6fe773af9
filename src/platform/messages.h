// platform/messages.h -- how every part of the editor reports to the user, the
// global error state and the fatal exit. This sits at the bottom so that
// every layer can report; what reporting must reach in the layers above (the
// screen, keyboard macros, typed-ahead input, the autosave at a fatal exit)
// it reaches through Message_Hooks, which start-up fills in.
#pragma once
#include "qwel/qwel.h"

#include <atomic>
#include <cstdio>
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

// The calls reporting makes upward. A null slot is skipped (before start-up
// binds the layers, and in tests that run without them).
struct MessageHooks {
    int (*macro_executing)();    // message() is silent while a keyboard macro plays
    int (*display_exists)();     // 1 once the screen image exists
    void (*discard_input)();     // error(): drop typed-ahead input
    void (*touch_window)();      // error(), flush(): redraw the current window
    void (*stop_macros)();       // error(): macros off, pending input and prefix argument cleared
    void (*show_message_now)();  // flush(): draw MESSAGE_BUFFER on the message line at once
    void (*autosave_all)();      // exit_error(): autosave every modified buffer
    void (*restore_terminal)();  // exit_error(): restore the display and the keyboard
    void (*dump_state)(FILE*);   // exit_error(): the state dump of an interactive run
};
extern MessageHooks Message_Hooks;

void message(const char* s);  // the current message (also to stderr in batch modes)
void error(const char* s);    // an editor error: stops macros and typed-ahead input
void flush(const char* s);    // message(s), drawn at once
// printf-style formatting bounded to a message's 255 bytes.
std::string format_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The fatal exit: autosave, message, state dump, status 255.
[[noreturn]] void exit_error(const char* s);

} // namespace mox
