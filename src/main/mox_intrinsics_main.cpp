// main/mox_intrinsics_main.cpp -- the intrinsics and variables of start-up,
// messages and the exits, in the table "Mox".
#include "display/screen.h"
#include "main/library.h"
#include "main/exit.h"
#include "platform/console.h"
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

static void update_intrinsic(int force) {
    if (BATCH) return;
    touch_window();
    update(nullptr, force, 0);
}

// Ends like quit_mox with another exit status: a program that called the
// editor (git with EDITOR=mox) learns that the edit was abandoned.
static void quit_with_status_intrinsic(int status) { quit_mox_status(status & 255); }

static const char* command_line_arg_intrinsic(int n) {
    const char* arg = command_line_argument(n);
    if (n < 0 || n >= MAIN_ARGC || !arg) {
        error("Argc out of bounds.");
        arg = command_line_argument(0);
    }
    return arg ? arg : "";
}

static void core_dump_intrinsic(const char* text, int) { exit_error(text); }

// Replaces the standard `system` in its own table entry, so no name and no
// table index of a byte-compiled file reaches the unrestricted one.
static int system_intrinsic(const char* command) {
    if (Secure_Mode) {
        error("Access denied.");
        return -1;
    }
    return run_command(command);
}

int restrict_system() { return add_intrinsic(intrinsic<system_intrinsic>("system")); }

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
    intrinsic<message>("message"),
    intrinsic<error>("error"),
    intrinsic<flush>("flush"),
    intrinsic<update_intrinsic>("update"),
    intrinsic<quit_mox>("quit_mox"),
    intrinsic<exit_mox, VOID_TYPE>("exit_mox"),
    intrinsic<command_line_arg_intrinsic>("command_line_arg"),
    intrinsic<core_dump_intrinsic>("core_dump"),
    intrinsic<autoload_pairs_intrinsic>("_autoload"),
    intrinsic<quit_with_status_intrinsic>("quit_with_status"),
    read_only_variable("MAIN_ARGC", &MAIN_ARGC),
    read_only_variable("BATCH", &BATCH),
    read_only_variable("MESSAGE_BUFFER", MESSAGE_BUFFER),
    read_only_variable("MOX_ROOT", MOX_ROOT),
    read_only_variable("MOX_LIBRARY", MOX_LIBRARY),
    variable("MAX_HITS", &MAX_HITS),
    variable("IGNORE_USER_ABORT", &IGNORE_USER_ABORT),
    read_only_variable("_mox_version", &Mox_Version),
    QWEL_END_TABLE,
};

// ---- suspend ---------------------------------------------------------------


NameEntry Mox_Program_Late_Intrinsics[] = {
    intrinsic<sys_spawn_cmd, VOID_TYPE>("suspend"),
    QWEL_END_TABLE,
};

} // namespace mox
