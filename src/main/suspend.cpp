// main/suspend.cpp -- suspending the editor: as a stopped job when the shell
// has job control, else with an interactive shell.
#include "display/screen.h"
#include "file/file_read.h"
#include "main/exit.h"
#include "platform/messages.h"
#include "main/qwel_glue.h"
#include "main/stubs.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace mox {

int sys_spawn_cmd() {
    if (Secure_Mode) {
        error("Access to shell denied.");
        return -1;
    }
    if (BATCH) {
        spawn_shell();
        return 0;
    }
    // With job control the shell that started the editor takes the terminal
    // back; the editor stops as a job and redraws when it is continued.
    if (Platform_Suspend_Handler) {
        Platform_Suspend_Handler();
        redraw();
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

} // namespace mox
