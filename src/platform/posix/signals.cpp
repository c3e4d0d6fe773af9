// platform/posix/signals.cpp -- signal dispositions on POSIX, and the
// holding of ending signals while a file is being written.
#include "platform/signals.h"

#include "platform/messages.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace mox {

static volatile sig_atomic_t Safe_Write_Depth = 0; // nesting of begin_safe_write
static volatile sig_atomic_t Held_Signal = 0;      // an ending signal that came inside
static volatile sig_atomic_t Ending = 0;           // the fatal exit has begun

static void end_by_signal(int sig) {
    Ending = 1;
    // The fatal exit autosaves and writes from inside the handler; should it
    // block (the signal came in the middle of an allocation), the alarm ends
    // the process anyway.
    signal(SIGALRM, SIG_DFL);
    alarm(10);
    exit_error(sig == SIGHUP ? "Hangup signal caught." : "Terminate signal caught.");
}

static void fatal_signal(int sig) {
    if (Ending) return;   // the autosave of the fatal exit is under way
    if (Safe_Write_Depth > 0) {
        // A file is half rewritten: finish (or fail) first, then end.
        Held_Signal = sig;
        return;
    }
    end_by_signal(sig);
}

void begin_safe_write() { Safe_Write_Depth = Safe_Write_Depth + 1; }

void end_safe_write() {
    if (Safe_Write_Depth > 0) Safe_Write_Depth = Safe_Write_Depth - 1;
    if (Safe_Write_Depth == 0 && Held_Signal && !Ending) {
        int sig = Held_Signal;
        Held_Signal = 0;
        end_by_signal(sig);
    }
}

void install_signal_handlers(int batch) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    // One ending signal at a time; interrupted system calls go on.
    sigaddset(&sa.sa_mask, SIGHUP);
    sigaddset(&sa.sa_mask, SIGTERM);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = fatal_signal;
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    if (!batch) {
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGQUIT, &sa, nullptr);
    }
}

} // namespace mox
