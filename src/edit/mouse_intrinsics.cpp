// edit/mouse_intrinsics.cpp -- the intrinsic table "Mouse", registered in
// every mode so that byte-compiled files, which name intrinsics by their
// table's position in the registration list, read the same everywhere; the
// preprocessor name "MOUSE" is defined only on a terminal with mouse
// reporting. The table holds the cut buffer that
// mouse-driven scripts copy the region into and insert from, and the pointer
// warp request (a terminal does not let a program move its pointer, so the
// request is kept and has no effect).
#include "qwel/qwel.h"
#include "edit/mouse_intrinsics.h"
#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"

#include <cstdlib>

namespace mox {

using namespace qwel;

static char* Cut_Buffer = nullptr; // owned copy of the last region copied, or null
static int Cut_Length = 0;
static int Warp_Requested = 0;     // set by x_warp_pointer

static void x_warp_pointer() { Warp_Requested = 1; }

static void x_copy_region_to_cutbuffer() {
    int len = 0;
    char* s = region_to_string(&len);
    if (!s) return;
    free(Cut_Buffer);
    Cut_Buffer = s;
    Cut_Length = len;
}

static int x_insert_cutbuffer() {
    if (CBuf->flags & READ_ONLY) {
        error("Buffer is read only!");
        return 1;
    }
    if (!Cut_Buffer) return 0;
    insert_text(Cut_Buffer, Cut_Length);
    return Cut_Length;
}

static NameEntry Mouse_Intrinsics[] = {
    intrinsic<x_warp_pointer>("x_warp_pointer"),
    intrinsic<x_insert_cutbuffer>("x_insert_cutbuffer"),
    intrinsic<x_copy_region_to_cutbuffer>("x_copy_region_to_cutbuffer"),
    QWEL_END_TABLE,
};

int register_mouse_table(bool mouse_present) {
    if (!add_intrinsic_table(Mouse_Intrinsics, "Mouse")) return 0;
    return mouse_present ? define_for_ifdef("MOUSE") : 1;
}

} // namespace mox
