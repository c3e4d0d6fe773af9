// main/mox_intrinsics_text.cpp -- the text store's intrinsics and variables
// in the table "Mox": the point, the line number, erasing, marks and spots.
#include "main/mox_intrinsics.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/point.h"

namespace mox {

using namespace qwel;

NameEntry Mox_Text_Intrinsics[] = {
    variable("POINT", &Point),
    read_only_variable("what_line", &LineNum),
    intrinsic<erase_buffer, VOID_TYPE>("erase_buffer"),
    intrinsic<goto_line, VOID_TYPE>("goto_line"),
    intrinsic<push_mark, VOID_TYPE>("push_mark"),
    intrinsic<pop_mark, VOID_TYPE>("pop_mark"),
    intrinsic<push_spot, VOID_TYPE>("push_spot"),
    intrinsic<pop_spot, VOID_TYPE>("pop_spot"),
    intrinsic<del>("del"),
    QWEL_END_TABLE,
};

} // namespace mox
