// display/window_intrinsics.cpp -- the window intrinsics and variables of the
// table "Mox".
#include "qwel/qwel.h"
#include "display/window.h"

namespace mox {

using namespace qwel;

static void otherwindow_intrinsic() { other_window(); }
static void onewindow_intrinsic() { one_window(); }
static void splitwindow_intrinsic() { split_window(); }
static void enlargewin_intrinsic() { enlarge_window(); }
static int nwindows_intrinsic() { return nwindows(); }
static void recenter_intrinsic(int* n) { recenter(*n); }
static int window_line_intrinsic() { return window_line(); }
static void pop2buf_intrinsic(char* name) { pop2buf(name); }
static void enable_top_status_line_intrinsic(int* flag) { enable_top_status_line(*flag); }

static int window_info_intrinsic(int* c) {
    int v;
    if (!window_info(*c, &v)) set_error(UNKNOWN_ERROR);
    return v;
}

NameEntry Mox_Window_Intrinsics[] = {
    QWEL_INTRINSIC("otherwindow", otherwindow_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("onewindow", onewindow_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("splitwindow", splitwindow_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("enlargewin", enlargewin_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("nwindows", nwindows_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("window_info", window_info_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("recenter", recenter_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("window_line", window_line_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("pop2buf", pop2buf_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("enable_top_status_line", enable_top_status_line_intrinsic, 1, VOID_TYPE),
    QWEL_VARIABLE("TOP_WINDOW_ROW", &TOP_WINDOW_ROW, INT_TYPE, true),
    QWEL_END_TABLE,
};

} // namespace mox
