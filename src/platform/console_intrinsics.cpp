// platform/console_intrinsics.cpp -- the console and keyboard intrinsics and
// variables of the table "Mox".
#include "qwel/qwel.h"
#include "platform/console.h"
#include "platform/keyboard.h"

#include <cstring>

namespace mox {

using namespace qwel;

static void tt_send_intrinsic(char* s) { console_ops->send_text(s); }
static int input_pending_intrinsic(int* tenths) { return input_pending(*tenths); }
static void ungetkey_intrinsic(int* c) { ungetkey(*c); }
static void buffer_keystring_intrinsic(char* s) { append_keys(s, static_cast<int>(strlen(s))); }
static void map_input_intrinsic(int* from, int* to) { map_input(*from, *to); }

NameEntry Mox_Console_Intrinsics[] = {
    QWEL_INTRINSIC("tt_send", tt_send_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("input_pending", input_pending_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("ungetkey", ungetkey_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("buffer_keystring", buffer_keystring_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("map_input", map_input_intrinsic, 2, VOID_TYPE),
    QWEL_VARIABLE("IGNORE_BEEP", &IGNORE_BEEP, INT_TYPE, false),
    QWEL_VARIABLE("SCREEN_HEIGHT", &SCREEN_HEIGHT, INT_TYPE, true),
    QWEL_VARIABLE("SCREEN_WIDTH", &SCREEN_WIDTH, INT_TYPE, true),
    QWEL_VARIABLE("META_CHAR", &META_CHAR, INT_TYPE, false),
    QWEL_VARIABLE("DEC_8BIT_HACK", &DEC_8BIT_HACK, INT_TYPE, false),
    QWEL_VARIABLE("NUMLOCK_IS_GOLD", &NUMLOCK_IS_GOLD, INT_TYPE, false),
    QWEL_VARIABLE("ALT_CHAR", &ALT_CHAR, INT_TYPE, false),
    QWEL_VARIABLE("MOUSE_X", &MOUSE_X, INT_TYPE, true),
    QWEL_VARIABLE("MOUSE_Y", &MOUSE_Y, INT_TYPE, true),
    QWEL_VARIABLE("MOUSE_DELTA_TIME", &MOUSE_DELTA_TIME, INT_TYPE, true),
    QWEL_VARIABLE("MOUSE_BUTTON", &MOUSE_BUTTON, INT_TYPE, true),
    QWEL_VARIABLE("MOUSE_EVENT_TYPE", &MOUSE_EVENT_TYPE, INT_TYPE, true),
    QWEL_VARIABLE("MOUSE_STATE", &MOUSE_STATE, INT_TYPE, true),
    QWEL_END_TABLE,
};

} // namespace mox
