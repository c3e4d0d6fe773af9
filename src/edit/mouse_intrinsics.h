// edit/mouse_intrinsics.h -- the intrinsic table "Mouse" and the
// preprocessor name "MOUSE", for a console that reports the mouse.
#pragma once

namespace mox {

int register_mouse_table(); // once; 1 ok, 0 when the interpreter's tables are full

} // namespace mox
