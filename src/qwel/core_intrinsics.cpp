// qwel/core_intrinsics.cpp -- the interpreter's own intrinsics (names,
// errors, tracing, loading) and variables, the first part of "_Basic".
#include "qwel/internal.h"
#include "qwel/stdlib.h"

namespace qwel {

// Binds script-visible names to the interpreter's own intrinsic functions and to C variables in
// one table. The type constants and the version number are read-only; _traceback and _qweltrace
// can be assigned from scripts.
static int Int_Type_Value = INT_TYPE;
static int String_Type_Value = STRING_TYPE;
static int Float_Type_Value = FLOAT_TYPE;
static int Qwel_Version = 9924;

// The quoted names are the ones scripts use, and several differ from the C names, such as
// _stkdepth for stack_depth.
NameEntry Core_Intrinsics[] = {
    intrinsic<autoload, VOID_TYPE>("autoload"),
    intrinsic<is_defined>("is_defined"),
    intrinsic<stack_depth>("_stkdepth"),
    intrinsic<qwel_guess_type>("_qwel_guess_type"),
    intrinsic<clear_error>("_clear_error"),
    intrinsic<trace_function>("qwel_trace_function"),
    intrinsic<evalfile>("evalfile"),
    intrinsic<eval, VOID_TYPE>("eval"),
    intrinsic<byte_compile_file, VOID_TYPE>("byte_compile_file"),
    variable("_traceback", &Traceback),
    variable("_qweltrace", &Qwel_Trace),
    read_only_variable("_qwel_version", &Qwel_Version),
    read_only_variable("INT_TYPE", &Int_Type_Value),
    read_only_variable("STRING_TYPE", &String_Type_Value),
    read_only_variable("FLOAT_TYPE", &Float_Type_Value),
    QWEL_END_TABLE,
};

}  // namespace qwel
