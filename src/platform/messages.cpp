// platform/messages.cpp -- message, error, flush and the fatal exit, and the
// global error state.
#include "platform/messages.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace mox {

std::atomic<int> Keyboard_Quit{0};
char Error_Message[256];
char MESSAGE_BUFFER[256];
int BATCH = 0;
int Secure_Mode = 0;
const char MOX_VERSION[] = "0.F97.13";
MessageHooks Message_Hooks = {};

// At most 255 bytes plus the terminator, which fits the 256-byte buffers; memmove tolerates s
// overlapping dst.
static void copy_bounded(char* dst, const char* s) {
    size_t n = strnlen(s, 255);
    memmove(dst, s, n);
    dst[n] = 0;
}

// Without the hook there is no display, so messages go to stderr.
static int display_exists() { return Message_Hooks.display_exists && Message_Hooks.display_exists(); }

static void touch_window() {
    if (Message_Hooks.touch_window) Message_Hooks.touch_window();
}

std::string format_message(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void message(const char* s) {
    if (Message_Hooks.macro_executing && Message_Hooks.macro_executing()) return;
    if (!s) s = "";
    if (BATCH || !display_exists()) fprintf(stderr, "%s\n", s);
    // An empty message is stored as " ", keeping it distinct from "no message".
    copy_bounded(MESSAGE_BUFFER, *s ? s : " ");
}

void error(const char* s) {
    if (!s) s = "";
    if (Message_Hooks.discard_input) Message_Hooks.discard_input();
    touch_window();
    if (Message_Hooks.stop_macros) Message_Hooks.stop_macros();
    if (BATCH) fprintf(stderr, "%s\n", s);
    int zero = 0;
    // Only 0 becomes 1: a user break (2) or an interpreter code already set is kept.
    Error_Code.compare_exchange_strong(zero, 1);
    // The first error's text is kept until something clears the buffer.
    if (!Error_Message[0]) copy_bounded(Error_Message, s);
}

void flush(const char* s) {
    message(s);
    if (!display_exists() || BATCH) return;
    if (Message_Hooks.show_message_now) Message_Hooks.show_message_now();
    // Once drawn, the buffer is emptied so the message is not shown a second time.
    MESSAGE_BUFFER[0] = 0;
    touch_window();
}

void exit_error(const char* s) {
    static int exiting = 0;
    // A fatal error raised during the exit itself, such as in the autosave, ends the process at
    // once, skipping atexit handlers.
    if (exiting++) _exit(255); // a fatal error while ending: stop at once
    // The quit flag and the error code are cleared before the autosave hook runs.
    Keyboard_Quit = 0;
    Error_Code = 0;
    if (Message_Hooks.autosave_all) Message_Hooks.autosave_all();
    if (Message_Hooks.restore_terminal) Message_Hooks.restore_terminal();
    fprintf(stderr, "\a\rMOX (%s): Fatal Error: %s\n", MOX_VERSION, s);
    if (Error_Message[0]) fprintf(stderr, "%s\n", Error_Message);
    if (BATCH == 0 && Message_Hooks.dump_state) Message_Hooks.dump_state(stderr);
    fflush(stderr);
    exit(255);
}

} // namespace mox
