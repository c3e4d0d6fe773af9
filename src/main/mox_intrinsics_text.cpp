// main/mox_intrinsics_text.cpp -- the text store's intrinsics and variables
// in the table "Mox": the point, the line number, erasing, marks and spots.
#include "main/mox_intrinsics.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/point.h"

namespace mox {

using namespace qwel;

static void erase_buffer_intrinsic() { erase_buffer(); }
static void goto_line_intrinsic(int* n) { goto_line(*n); }
static void push_mark_intrinsic() { push_mark(); }
static void pop_mark_intrinsic(int* go) { pop_mark(*go); }
static void push_spot_intrinsic() { push_spot(); }
static void pop_spot_intrinsic() { pop_spot(); }
static void del_intrinsic() { del(); }

NameEntry Mox_Text_Intrinsics[] = {
    QWEL_VARIABLE("POINT", &Point, INT_TYPE, false),
    QWEL_VARIABLE("what_line", &LineNum, INT_TYPE, true),
    QWEL_INTRINSIC("erase_buffer", erase_buffer_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("goto_line", goto_line_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("push_mark", push_mark_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("pop_mark", pop_mark_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("push_spot", push_spot_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("pop_spot", pop_spot_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("del", del_intrinsic, 0, VOID_TYPE),
    QWEL_END_TABLE,
};

} // namespace mox
