// main/mox_intrinsics_main.cpp -- the intrinsics and variables of start-up,
// messages and the exits, in the table "Mox".
#include "main/library.h"
#include "main/exit.h"
#include "platform/messages.h"
#include "main/mox_intrinsics.h"
#include "main/qwel_glue.h"
#include "main/startup.h"
#include "main/stubs.h"
#include "display/window.h"
#include "platform/process.h"

#include <cstdlib>

namespace mox {

using namespace qwel;

static int Mox_Version = 9713;

static void message_intrinsic(char* s) { message(s); }
static void error_intrinsic(char* s) { error(s); }
static void flush_intrinsic(char* s) { flush(s); }

static void update_intrinsic(int* force) {
    if (BATCH) return;
    touch_window();
    update(nullptr, *force, 0);
}

static void quit_mox_intrinsic() { quit_mox(); }
static void exit_mox_intrinsic() { exit_mox(); }

static char* command_line_arg_intrinsic(int* n) {
    const char* arg = command_line_argument(*n);
    if (*n < 0 || *n >= MAIN_ARGC || !arg) {
        error("Argc out of bounds.");
        arg = command_line_argument(0);
    }
    return const_cast<char*>(arg ? arg : "");
}

static void core_dump_intrinsic(char* text, int*) { exit_error(text); }

static int system_intrinsic(char* command) {
    if (Secure_Mode) {
        error("Access denied.");
        return -1;
    }
    return run_command(command);
}

// Pops n, then n pairs (file on top of its function) and declares each.
static void autoload_pairs_intrinsic() {
    int n;
    if (pop_integer(&n)) return;
    for (int i = 0; i < n && !Error_Code; i++) {
        char *file, *function;
        int free_file, free_function;
        if (pop_string(&file, &free_file)) return;
        if (pop_string(&function, &free_function)) {
            if (free_file) free(file);
            return;
        }
        autoload(function, file);
        if (free_file) free(file);
        if (free_function) free(function);
    }
}

NameEntry Mox_Main_Intrinsics[] = {
    QWEL_INTRINSIC("message", message_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("error", error_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("flush", flush_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("update", update_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("quit_mox", quit_mox_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("exit_mox", exit_mox_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("command_line_arg", command_line_arg_intrinsic, 1, STRING_TYPE),
    QWEL_INTRINSIC("core_dump", core_dump_intrinsic, 2, VOID_TYPE),
    QWEL_INTRINSIC("system", system_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("_autoload", autoload_pairs_intrinsic, 0, VOID_TYPE),
    QWEL_VARIABLE("MAIN_ARGC", &MAIN_ARGC, INT_TYPE, true),
    QWEL_VARIABLE("BATCH", &BATCH, INT_TYPE, true),
    QWEL_VARIABLE("MESSAGE_BUFFER", MESSAGE_BUFFER, STRING_TYPE, true),
    QWEL_VARIABLE("MOX_ROOT", MOX_ROOT, STRING_TYPE, true),
    QWEL_VARIABLE("MOX_LIBRARY", MOX_LIBRARY, STRING_TYPE, true),
    QWEL_VARIABLE("MAX_HITS", &MAX_HITS, INT_TYPE, false),
    QWEL_VARIABLE("IGNORE_USER_ABORT", &IGNORE_USER_ABORT, INT_TYPE, false),
    QWEL_VARIABLE("_mox_version", &Mox_Version, INT_TYPE, true),
    QWEL_END_TABLE,
};

// ---- suspend ---------------------------------------------------------------

// Suspends the editor for an interactive shell (the intrinsic form of the
// command "^Z"): -1 refused, 0 not suspended (batch mode, or suspend_hook
// left an error), 1 suspended and resumed.
static int suspend_editor() {
    if (Secure_Mode) {
        error("Access to shell denied.");
        return -1;
    }
    if (BATCH) {
        spawn_shell();
        return 0;
    }
    mox_run_hook("suspend_hook");
    if (Error_Code) return 0;
    reset_display();
    release_tty();
    spawn_shell();
    init_tty();
    discard_input();
    init_display(0);
    mox_run_hook("resume_hook");
    check_all_files_changed();
    return 1;
}

static void suspend_intrinsic() { suspend_editor(); }

NameEntry Mox_Program_Late_Intrinsics[] = {
    QWEL_INTRINSIC("suspend", suspend_intrinsic, 0, VOID_TYPE),
    QWEL_END_TABLE,
};

} // namespace mox
