// platform/posix/signals.cpp -- signal dispositions on POSIX.
#include "platform/signals.h"

#include "platform/messages.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace mox {

static void fatal_signal(int sig) {
    // The fatal exit autosaves and writes from inside the handler; should it
    // block (the signal came in the middle of an allocation), the alarm ends
    // the process anyway.
    signal(SIGALRM, SIG_DFL);
    alarm(10);
    exit_error(sig == SIGHUP ? "Hangup signal caught." : "Terminate signal caught.");
}

void install_signal_handlers(int batch) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = fatal_signal;
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    if (!batch) {
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGQUIT, &sa, nullptr);
    }
}

} // namespace mox
