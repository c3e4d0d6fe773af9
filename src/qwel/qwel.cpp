// qwel/qwel.cpp -- interpreter start-up: the standard types, the "_Basic"
// and "_Math" tables, the standard globals and preprocessor names.
#include "qwel/internal.h"
#include "qwel/stdlib.h"

namespace qwel {

int init_qwel() {
    static bool started;
    if (started) return 1;
    started = true;
    init_compiler();
    int ok = init_array_type();
    register_standard_types();
    NameEntry* basic[] = {Core_Intrinsics, Basic_Intrinsics, Array_Intrinsics};
    ok &= add_intrinsic_table_parts(basic, 3, "_Basic");
    ok &= add_global_variable("_IBMPC");
    ok &= define_for_ifdef("UNIX");
    ok &= define_for_ifdef("FLOAT_TYPE");
    for (int i = 0; i < 10; i++) {
        char name[4] = {'$', (char)('0' + i), 0, 0};
        ok &= add_global_variable(name);
    }
    init_case_tables();
    if (!ok || Error_Code) return 0;
    ok &= define_for_ifdef("QWMATH");
    ok &= add_intrinsic_table(Math_Intrinsics, "_Math");
    return ok && !Error_Code;
}

}  // namespace qwel
