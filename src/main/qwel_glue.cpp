// main/qwel_glue.cpp -- the editor's side of the interpreter.
#include "main/qwel_glue.h"

namespace mox {

int init_interpreter() { return 1; }
int mox_evalfile(const char*) { return 0; }
int mox_eval(const char*) { return 0; }
int mox_run_hook(const char*) { return 0; }
int mox_is_defined(const char*) { return 0; }
void mox_restart_interpreter(int) {}
void mox_enable_traceback() {}

} // namespace mox
