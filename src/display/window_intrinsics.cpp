// display/window_intrinsics.cpp -- the window intrinsics and variables of the
// table "Mox".
#include "qwel/qwel.h"
#include "display/window.h"

namespace mox {

using namespace qwel;

// Adapts window_info to a one-argument intrinsic. The value comes back as the result. A key that
// window_info refuses sets UNKNOWN_ERROR and yields 0.
static int window_info_intrinsic(int c) {
    int v = 0;
    if (!window_info(c, &v)) set_error(UNKNOWN_ERROR);
    return v;
}

// Binds each script name to its C++ function. The commands that report a done/refused status are
// registered with VOID_TYPE. Scripts can read TOP_WINDOW_ROW but cannot assign it.
NameEntry Mox_Window_Intrinsics[] = {
    intrinsic<other_window, VOID_TYPE>("otherwindow"),
    intrinsic<one_window, VOID_TYPE>("onewindow"),
    intrinsic<split_window, VOID_TYPE>("splitwindow"),
    intrinsic<enlarge_window, VOID_TYPE>("enlargewin"),
    intrinsic<nwindows>("nwindows"),
    intrinsic<window_info_intrinsic>("window_info"),
    intrinsic<recenter>("recenter"),
    intrinsic<window_line>("window_line"),
    intrinsic<pop2buf, VOID_TYPE>("pop2buf"),
    intrinsic<enable_top_status_line, VOID_TYPE>("enable_top_status_line"),
    read_only_variable("TOP_WINDOW_ROW", &TOP_WINDOW_ROW),
    QWEL_END_TABLE,
};

} // namespace mox
