// qwel/stdlib_placeholder.cpp -- empty stand-ins for the standard library
// pieces that have not landed yet (see stdlib.h). Each goes away when the real
// definition arrives.
#include "qwel/stdlib.h"

namespace qwel {

NameEntry Basic_Intrinsics[] = {QWEL_END_TABLE};
NameEntry Array_Intrinsics[] = {QWEL_END_TABLE};
NameEntry Math_Intrinsics[] = {QWEL_END_TABLE};
int init_array_type() { return 1; }

}  // namespace qwel
