// qwel/stdlib.h -- the standard library tables that the interpreter's start-up
// (init_qwel) registers, and the few operations it needs from them. The
// libraries live in basic*.cpp, array*.cpp, math*.cpp and casetab.cpp; until
// one lands, stdlib_placeholder.cpp supplies an empty stand-in (delete its
// stand-in when you add the real definition).
#pragma once
#include "qwel/qwel.h"

namespace qwel {

// The "_Basic" table is made of these parts, in this order: the interpreter's
// own intrinsics (Core_Intrinsics, core_intrinsics.cpp), Basic_Intrinsics,
// Array_Intrinsics. Each part ends with QWEL_END_TABLE.
extern NameEntry Core_Intrinsics[];
extern NameEntry Basic_Intrinsics[];
extern NameEntry Array_Intrinsics[];
extern NameEntry Math_Intrinsics[];   // the "_Math" table

int init_array_type();                // registers type 20 (ARRAY_TYPE) with its release; 1 ok
void init_case_tables();              // once, before any use of the case tables

}  // namespace qwel
