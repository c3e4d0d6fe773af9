// main/main_loop.cpp -- the interactive main loop: one key sequence after
// another, the change counter and autosave, and the screen update.
#include "display/screen.h"
#include "display/status.h"
#include "display/window.h"
#include "platform/messages.h"
#include "main/qwel_glue.h"
#include "text/recovery.h"
#include "main/startup.h"
#include "main/stubs.h"
#include "edit/buflist.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/undo.h"

namespace mox {

void command_step() {
    mark_undo_boundary(CBuf);
    clear_prefix_argument();
    if (dispatch_one_command()) touch_window();
    if (MWindow->buffer != CBuf) {
        if (buffer_exists(MWindow->buffer)) sw2buf(MWindow->buffer->name);
        else sw2buf("*scratch*");
    }
}

// After self_insert_cmd has drawn its character in a single window with
// nothing else to show, the full update is skipped.
static bool typing_fast_path() {
    return last_command_was_self_insert() && !MWindow->trashed && nwindows() == 1 &&
           !full_update_pending && !message_line_showing() && !MESSAGE_BUFFER[0] &&
           !Error_Message[0];
}

static void run_commands() {
    if (MWindow->buffer != CBuf) {
        select_buffer(MWindow->buffer);
        window_set_buffer(CBuf);
    }
    touch_window();
    update(nullptr, 0, 0);
    clear_macro_string_input();
    for (;;) {
        full_update_pending = 0;
        command_step();
        if (!Keyboard_Quit && (CBuf->flags & BUFFER_MODIFIED) && Last_Motion == 0) CBuf->hits++;
        if (CBuf->hits > MAX_HITS) {
            autosave_buffer(CBuf);
            check_all_files_changed();
        }
        if (!typing_fast_path()) update(nullptr, 0, 0);
    }
}

void main_loop() {
    if (mox_is_defined("mox_startup_hook") == 2) {
        mox_run_hook("mox_startup_hook");
        mox_eval(".()mox_startup_hook");
    }
    for (;;) {
        try {
            run_commands();
        } catch (const RecoveryJump&) {
            // The text store ran out of memory: the command was abandoned and
            // reported; start the interpreter afresh and go on.
            mox_restart_interpreter(1);
        }
    }
}

} // namespace mox
