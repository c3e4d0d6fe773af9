// main/qwel_glue.h -- how the editor's start-up and main loop reach the
// interpreter: starting it with the editor's tables, loading scripts, hooks.
#pragma once

namespace mox {

int init_interpreter();                 // start Qwel and register every table; 0 on failure
int mox_evalfile(const char* name);     // load a script through the library search; 1 on success
int mox_eval(const char* text);         // evaluate Qwel text; 1 on success
int mox_run_hook(const char* name);     // run a hook if defined and no error pending; 1 if it ran and Error_Code is 0
int mox_is_defined(const char* name);   // 0 not defined, 1 intrinsic, 2 script function
void mox_restart_interpreter(int full); // restart after an error (full: after a recovery jump)
void mox_enable_traceback();            // _traceback = 1 (batch modes)

} // namespace mox
