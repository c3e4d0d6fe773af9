// platform/signals.h -- the process's signal dispositions.
#pragma once

namespace mox {

// SIGHUP and SIGTERM end the editor through the fatal exit (modified buffers
// are autosaved); SIGPIPE is ignored (writes report their errors); SIGINT and
// SIGQUIT are ignored in interactive mode (the abort character interrupts).
void install_signal_handlers(int batch);

} // namespace mox
