// main/messages.cpp -- message, error and flush, and the global error state.
#include "main/messages.h"

#include "display/screen.h"
#include "display/status.h"
#include "display/window.h"
#include "main/stubs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace mox {

std::atomic<int> Keyboard_Quit{0};
char Error_Message[256];
char MESSAGE_BUFFER[256];
int BATCH = 0;
int Secure_Mode = 0;
const char MOX_VERSION[] = "0.F97.13";

static void copy_bounded(char* dst, const char* s) {
    // strnlen caps the copy at 255 bytes so the 256-byte buffers always end in NUL; memmove allows
    // s to overlap dst.
    size_t n = strnlen(s, 255);
    memmove(dst, s, n);
    dst[n] = 0;
}

std::string format_message(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // vsnprintf cuts the result at 255 characters and always terminates it.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void message(const char* s) {
    // During macro replay messages are dropped entirely, including the stderr copy.
    if (EXECUTING_MACRO) return;
    if (!s) s = "";
    if (BATCH || !display_exists()) fprintf(stderr, "%s\n", s);
    // An empty message is stored as a single blank, so a message never leaves MESSAGE_BUFFER
    // empty.
    copy_bounded(MESSAGE_BUFFER, *s ? s : " ");
}

void error(const char* s) {
    if (!s) s = "";
    discard_input();
    touch_window();
    stop_keyboard_macros();
    if (BATCH) fprintf(stderr, "%s\n", s);
    int zero = 0;
    // Error_Code only moves from 0 to 1, so an existing code such as 2 is kept, and Error_Message
    // keeps the first error until it is cleared.
    Error_Code.compare_exchange_strong(zero, 1);
    if (!Error_Message[0]) copy_bounded(Error_Message, s);
}

void flush(const char* s) {
    message(s);
    if (!display_exists() || BATCH) return;
    show_message_now();
    // The message was just shown at once, so the buffer is cleared.
    MESSAGE_BUFFER[0] = 0;
    touch_window();
}

} // namespace mox
