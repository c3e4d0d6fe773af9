// qwel/core_intrinsics.cpp -- the interpreter's own intrinsics (names,
// errors, tracing, loading) and variables, the first part of "_Basic".
#include "qwel/internal.h"
#include "qwel/stdlib.h"

namespace qwel {

static int Int_Type_Value = INT_TYPE;
static int String_Type_Value = STRING_TYPE;
static int Float_Type_Value = FLOAT_TYPE;
static int Qwel_Version = 9924;

static void autoload_intrinsic(char* function, char* file) { autoload(function, file); }
static int is_defined_intrinsic(char* name) { return is_defined(name); }
static int stkdepth_intrinsic() { return stack_depth(); }
static int guess_type_intrinsic(char* s) { return qwel_guess_type(s); }
static void clear_error_intrinsic() { clear_error(); }
static void trace_function_intrinsic(char* name) { trace_function(name); }
static int evalfile_intrinsic(char* file) { return evalfile(file); }
static void eval_intrinsic(char* text) { eval(text); }
static void byte_compile_intrinsic(char* file, int* plain) { byte_compile_file(file, *plain); }

NameEntry Core_Intrinsics[] = {
    QWEL_INTRINSIC("autoload", autoload_intrinsic, 2, VOID_TYPE),
    QWEL_INTRINSIC("is_defined", is_defined_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("_stkdepth", stkdepth_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("_qwel_guess_type", guess_type_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("_clear_error", clear_error_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("qwel_trace_function", trace_function_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("evalfile", evalfile_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("eval", eval_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("byte_compile_file", byte_compile_intrinsic, 2, VOID_TYPE),
    QWEL_VARIABLE("_traceback", &Traceback, INT_TYPE, false),
    QWEL_VARIABLE("_qweltrace", &Qwel_Trace, INT_TYPE, false),
    QWEL_VARIABLE("_qwel_version", &Qwel_Version, INT_TYPE, true),
    QWEL_VARIABLE("INT_TYPE", &Int_Type_Value, INT_TYPE, true),
    QWEL_VARIABLE("STRING_TYPE", &String_Type_Value, INT_TYPE, true),
    QWEL_VARIABLE("FLOAT_TYPE", &Float_Type_Value, INT_TYPE, true),
    QWEL_END_TABLE,
};

}  // namespace qwel
