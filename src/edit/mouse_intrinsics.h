// edit/mouse_intrinsics.h -- the intrinsic table "Mouse" (in every mode) and
// the preprocessor name "MOUSE" (for a console that reports the mouse).
#pragma once

namespace mox {

// Once, at start; 1 ok, 0 when the interpreter's tables are full.
int register_mouse_table(bool mouse_present);

} // namespace mox
