// platform/console_intrinsics.cpp -- the console and keyboard intrinsics and
// variables of the table "Mox".
#include "qwel/qwel.h"
#include "platform/console.h"
#include "platform/keyboard.h"

#include <cstring>

namespace mox {

using namespace qwel;

// Goes through console_ops, so in batch modes the text still reaches standard output through the
// headless console's send_text.
static void tt_send_intrinsic(const char* s) { console_ops->send_text(s); }
// The length comes from strlen, so a key string stops at its first zero byte.
static void buffer_keystring_intrinsic(const char* s) { append_keys(s, static_cast<int>(strlen(s))); }

// The variable entries can be assigned from scripts, while the read_only_variable entries only
// expose the screen size and mouse state; QWEL_END_TABLE must stay last.
NameEntry Mox_Console_Intrinsics[] = {
    intrinsic<tt_send_intrinsic>("tt_send"),
    intrinsic<input_pending>("input_pending"),
    intrinsic<ungetkey>("ungetkey"),
    intrinsic<buffer_keystring_intrinsic>("buffer_keystring"),
    intrinsic<map_input>("map_input"),
    variable("IGNORE_BEEP", &IGNORE_BEEP),
    read_only_variable("SCREEN_HEIGHT", &SCREEN_HEIGHT),
    read_only_variable("SCREEN_WIDTH", &SCREEN_WIDTH),
    variable("META_CHAR", &META_CHAR),
    variable("DEC_8BIT_HACK", &DEC_8BIT_HACK),
    variable("NUMLOCK_IS_GOLD", &NUMLOCK_IS_GOLD),
    variable("ALT_CHAR", &ALT_CHAR),
    read_only_variable("MOUSE_X", &MOUSE_X),
    read_only_variable("MOUSE_Y", &MOUSE_Y),
    read_only_variable("MOUSE_DELTA_TIME", &MOUSE_DELTA_TIME),
    read_only_variable("MOUSE_BUTTON", &MOUSE_BUTTON),
    read_only_variable("MOUSE_EVENT_TYPE", &MOUSE_EVENT_TYPE),
    read_only_variable("MOUSE_STATE", &MOUSE_STATE),
    QWEL_END_TABLE,
};

} // namespace mox
