// platform/signals.h -- the process's signal dispositions.
#pragma once

namespace mox {

// SIGHUP and SIGTERM end the editor through the fatal exit (modified buffers
// are autosaved); SIGPIPE is ignored (writes report their errors); SIGINT and
// SIGQUIT are ignored in interactive mode (the abort character interrupts).
void install_signal_handlers(int batch);

// A stretch of work that an ending signal must not cut short (a save that
// rewrites a file): a SIGHUP or SIGTERM that arrives inside is held until the
// outermost end_safe_write(), which then ends the editor. Nests.
void begin_safe_write();
void end_safe_write();

} // namespace mox
