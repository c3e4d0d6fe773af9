// main/suspend.cpp -- suspending the editor: as a stopped job when the shell
// has job control, else with an interactive shell.
#include "display/screen.h"
#include "file/file_read.h"
#include "main/exit.h"
#include "platform/messages.h"
#include "main/qwel_glue.h"
#include "main/stubs.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace mox {

static void give_terminal_back() {
    reset_display();
    release_tty();
}

static void take_terminal_again() {
    init_tty();
    discard_input();
    init_display(0);
    redraw();
}

int sys_spawn_cmd() {
    if (Secure_Mode) {
        error("Access to shell denied.");
        return -1;
    }
    if (BATCH) {
        spawn_shell();
        return 0;
    }
    if (suspend_job(give_terminal_back, take_terminal_again)) return 0;
    mox_run_hook("suspend_hook");
    if (Error_Code) return 0;
    give_terminal_back();
    spawn_shell();
    init_tty();
    discard_input();
    init_display(0);
    mox_run_hook("resume_hook");
    check_all_files_changed();
    return 1;
}

} // namespace mox
