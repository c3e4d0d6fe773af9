// main/messages.cpp -- message, error, flush and the fatal exit.
#include "main/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mox {

std::atomic<int> Error_Code{0};
std::atomic<int> Keyboard_Quit{0};
char Error_Message[256];
char MESSAGE_BUFFER[256];
int BATCH = 0;
int Secure_Mode = 0;

static void copy_bounded(char* dst, const char* s) {
    size_t n = strnlen(s, 255);
    memcpy(dst, s, n);
    dst[n] = 0;
}

void message(const char* s) {
    if (!s) s = "";
    if (BATCH) fprintf(stderr, "%s\n", s);
    copy_bounded(MESSAGE_BUFFER, *s ? s : " ");
}

void error(const char* s) {
    if (!s) s = "";
    if (BATCH) fprintf(stderr, "%s\n", s);
    if (Error_Code == 0) Error_Code = 1;
    if (!Error_Message[0]) copy_bounded(Error_Message, s);
}

void flush(const char* s) { message(s); }

void exit_error(const char* s) {
    Keyboard_Quit = 0;
    Error_Code = 0;
    fprintf(stderr, "\a\rMOX (%s): Fatal Error: %s\n", "0.F97.13", s);
    if (Error_Message[0]) fprintf(stderr, "%s\n", Error_Message);
    exit(-1);
}

} // namespace mox
