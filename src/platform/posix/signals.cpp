// platform/posix/signals.cpp -- signal dispositions on POSIX.
#include "platform/signals.h"

#include "main/messages.h"

#include <csignal>
#include <cstdio>

namespace mox {

static void fatal_signal(int sig) {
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
