// Failure paths of the standard library ("_Basic" strings, lists, matching,
// Sprintf, arrays, "_Math"): every error stops a script, so they are checked
// here as a table, each snippet run by eval on a fresh interpreter state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qwel/array.h"
#include "scoped.h"
#include "qwel/qwel.h"

using namespace qwel;

namespace {

// Collects every text passed to the error hook, one per line, so a case can search the whole
// report for its expected message.
std::string Reported;
void capture(const char* text) { Reported += text; Reported += "\n"; }

// Pops and frees whatever the interpreter stack still holds, so one snippet's leftovers cannot
// change the depth or the arguments seen by the next.
void clear_stack() {
    Object o;
    while (stack_depth() > 0) {
        pop_object(&o);
        free_object(&o);
    }
}

// What one snippet left behind: its error code, the collected report and the stack depth.
struct Outcome {
    int code;
    std::string text;
    int depth;  // stack depth after the snippet
};

// Runs one snippet from a cleared state. The error hook points at capture only for this call,
// because Scoped puts the old hook back on return. The report, the code and the stack are cleared
// before eval, and after eval the outcome is recorded before restart_interpreter and a second
// clearing reset things for the next snippet.
Outcome run_snippet(const char* snippet) {
    // A function-local static, so init_qwel runs once, on the first snippet, and later calls reuse
    // its result.
    static bool started = init_qwel();
    EXPECT_TRUE(started);
    Scoped<void (*)(const char*)> hook(Error_Hook, capture);
    Reported.clear();
    Error_Code = 0;
    clear_stack();
    eval(snippet);
    // Taken before the restart below, which, together with the stack clearing, would otherwise
    // erase the code and depth under test.
    Outcome r{Error_Code, Reported, stack_depth()};
    restart_interpreter(0);
    Error_Code = 0;
    clear_stack();
    return r;
}

// One row of the failure table, run as its own snippet.
struct Case {
    const char* snippet;
    int code;             // Error_Code left by the snippet
    // find("") returns 0, so rows with an empty message pass the report check for any text and
    // test only the code.
    const char* message;  // a text the report must contain ("" for none)
};

// Rows with several statements first set up state in the same snippet, such as a variable, a
// defined comparison function or an earlier match, and only the last call is expected to fail.
const Case cases[] = {
    // strings
    {"substr(\"abcdef\", 0, 1);", INVALID_PARAMETER, "Invalid Parameter."},
    {"strsub(\"abc\", 4, 90);", INVALID_PARAMETER, ""},
    {"strsub(\"abc\", 0, 90);", INVALID_PARAMETER, ""},
    {"strncmp(\"a\", \"b\", -1);", INVALID_PARAMETER, ""},
    {"str_quote_string(\"a\", \"\", 256);", INVALID_PARAMETER, ""},
    {"str_quote_string(\"a\", \"\", -1);", INVALID_PARAMETER, ""},
    {"str_uncomment_string(\"a\", \"{(\", \"}\");", UNKNOWN_ERROR, "Comment delimiter length mismatch."},
    {"strcat(1, \"x\");", TYPE_MISMATCH, "Type Mismatch"},
    {"strlen(5);", TYPE_MISMATCH, ""},
    {"integer(\"12x\");", INTRINSIC_ERROR, "The string cannot be converted to an integer."},
    {"integer(\"\");", INTRINSIC_ERROR, "The string cannot be converted to an integer."},
    {"int(create_array('i', 1, 1));", TYPE_MISMATCH, ""},
    {"case(create_array('i', 1, 1), 1);", TYPE_MISMATCH, ""},
    // Sprintf
    {"Sprintf(\"%q\", 1, 1);", UNKNOWN_ERROR, "Invalid Format."},
    {"Sprintf(\"50%\", 0);", UNKNOWN_ERROR, "Invalid Format."},
    {"Sprintf(\"%d\", \"x\", 1);", TYPE_MISMATCH, ""},
    {"Sprintf(\"%s\", 1, 1);", TYPE_MISMATCH, ""},
    // too few values: an underflow, never a value of the caller below them
    {"7; Sprintf(\"%d %d\", 1, 1);", STACK_UNDERFLOW, ""},
    // pattern matching
    {"string_match(\"abc\", \"b\", 0);", INVALID_PARAMETER, ""},
    {"string_match(\"abc\", \"b\", 4);", INVALID_PARAMETER, ""},
    {"string_match(\"abc\", \"\\\\)\", 1);", UNKNOWN_ERROR, "Unable to compile pattern."},
    {"string_match(\"abc\", \"[a\", 1);", UNKNOWN_ERROR, "Unable to compile pattern."},
    {"string_match_nth(10);", INVALID_PARAMETER, ""},
    {"string_match_nth(-1);", INVALID_PARAMETER, ""},
    {"string_match(\"abc\", \"\\\\(b\\\\)\", 1); string_match_nth(2);", INVALID_PARAMETER, ""},
    {"string_match(\"abc\", \"b\", 1); string_match(\"abc\", \"x\", 1); string_match_nth(0);", INVALID_PARAMETER, ""},
    // arrays
    {"create_array('i', 1, 1, 1, 4);", INVALID_PARAMETER, "Array size not supported."},
    {"create_array('i', 1, 0);", INVALID_PARAMETER, "Array size not supported."},
    {"create_array('i', 0, 1);", INVALID_PARAMETER, ""},
    {"create_array('a', 3, 1);", UNKNOWN_ERROR, "Unable to create array."},
    {"create_array('i', 100000, 100000, 2);", UNKNOWN_ERROR, "Unable to create array."},
    {"variable ea = create_array('i', 3, 4, 2); ea[3, 0];", UNKNOWN_ERROR, "Array dims out of bounds"},
    {"variable ea = create_array('i', 3, 4, 2); ea[0, -1] = 1;", UNKNOWN_ERROR, "Array dims out of bounds"},
    {"variable es = create_array('s', 2, 1); es[0];", UNKNOWN_ERROR, "Array Element uninitialized."},
    {"variable et = \"abc\"; et[4];", INVALID_PARAMETER, "Array dims out of bounds"},
    {"variable et = \"abc\"; et[-1];", INVALID_PARAMETER, "Array dims out of bounds"},
    {"variable ei = create_array('i', 2, 1); ei[0] = \"x\";", TYPE_MISMATCH, ""},
    {"aget(0, 5);", TYPE_MISMATCH, ""},
    {"copy_array(create_array('i', 10, 1), create_array('i', 12, 1));", TYPE_MISMATCH, ""},
    {"copy_array(create_array('f', 3, 1), create_array('i', 3, 1));", TYPE_MISMATCH, ""},
    {"copy_array(create_array('s', 2, 1), create_array('s', 2, 1));", UNKNOWN_ERROR, "Copy not supported for this array type."},
    {"init_char_array(create_array('c', 5, 1), \"abcdef\");", UNKNOWN_ERROR, "String too big to init Array."},
    {"init_char_array(create_array('i', 5, 1), \"ab\");", UNKNOWN_ERROR, "Operation requires character array."},
    {"array_sort(create_array('i', 2, 1), \"no_such_function\");", UNKNOWN_ERROR, "Sort function undefined."},
    {"array_sort(create_array('i', 2, 1), \"strlen\");", UNKNOWN_ERROR, "Invalid sort function."},
    {"define ecmp(a, b) { return a < b; } array_sort(create_array('i', 2, 2, 2), \"ecmp\");", UNKNOWN_ERROR, "Sort requires 1 dim arrays."},
    {"define ebad(a, b) { return \"x\"; } array_sort(create_array('i', 3, 1), \"ebad\");", TYPE_MISMATCH, ""},
    // math
    {"float(create_array('i', 1, 1));", TYPE_MISMATCH, ""},
    {"sqrt(\"x\");", TYPE_MISMATCH, ""},
    {"polynom(\"c\", 1, 2);", TYPE_MISMATCH, ""},
    {"polynom(1, 2);", STACK_UNDERFLOW, ""},
    {"sin();", STACK_UNDERFLOW, ""},
};

// Both the code and the report are checked for every row. The snippet and the captured text go
// into each failure message so the failing row can be found.
TEST(LibErrors, FailurePaths) {
    for (const Case& c : cases) {
        Outcome r = run_snippet(c.snippet);
        EXPECT_EQ(r.code, c.code) << c.snippet << "\n" << r.text;
        EXPECT_NE(r.text.find(c.message), std::string::npos) << c.snippet << "\n" << r.text;
    }
}

// Two values are pushed before the failing call; a depth of exactly 2 afterwards shows that no
// partial result was left and no value of the caller was consumed.
TEST(LibErrors, FailedSprintfPushesNothing) {
    Outcome r = run_snippet("1; 2; Sprintf(\"%d %q\", 5, 1);");
    EXPECT_EQ(r.code, UNKNOWN_ERROR);
    EXPECT_EQ(r.depth, 2);  // the caller's 1 and 2 stay, no result
}

// Exposes two C arrays owned by the test to scripts, one writable and one read-only, and checks
// that script writes reach C memory only through the writable one.
TEST(LibErrors, IntrinsicArrays) {
    // Static, so the memory outlives any use by the interpreter; the checks on table and fixed
    // below show that scripts work on this memory directly.
    static unsigned char table[4] = {1, 2, 3, 4};
    static int32_t fixed[3] = {7, 8, 9};
    // make_intrinsic_array needs a started interpreter, which the first run_snippet call provides
    // through init_qwel.
    run_snippet("");  // starts the interpreter
    // A one-dimensional 'c' array of 4 elements over table; a return of 1 is expected.
    ASSERT_EQ(make_intrinsic_array("LIB_TEST_TABLE", table, 'c', 1, 4, 0, 0, ARRAY_BORROWED), 1);
    ASSERT_EQ(make_intrinsic_array("LIB_TEST_FIXED", fixed, 'i', 1, 3, 0, 0, ARRAY_BORROWED_READ_ONLY), 1);

    // Index 2 is the third byte, so table goes from {1,2,3,4} to {1,2,65,4}; reading index 3
    // afterwards must still succeed.
    Outcome w = run_snippet("LIB_TEST_TABLE[2] = 65; LIB_TEST_TABLE[3];");
    EXPECT_EQ(w.code, 0) << w.text;
    EXPECT_EQ(table[2], 65);  // scripts write the application's memory

    EXPECT_EQ(run_snippet("LIB_TEST_FIXED[1];").code, 0);
    // Element assignment, copy_array with the fixed array as first argument, and an in-place sort
    // must each fail with READ_ONLY_ERROR, and fixed[1] must still be 8.
    EXPECT_EQ(run_snippet("LIB_TEST_FIXED[1] = 5;").code, READ_ONLY_ERROR);
    EXPECT_EQ(run_snippet("copy_array(LIB_TEST_FIXED, create_array('i', 3, 1));").code, READ_ONLY_ERROR);
    EXPECT_EQ(run_snippet("define lt3(a, b) { return a < b; } array_sort(LIB_TEST_FIXED, \"lt3\");").code,
              READ_ONLY_ERROR);
    EXPECT_EQ(fixed[1], 8);

    // The variable keeps the array alive however often scripts take it.
    Outcome again = run_snippet("variable la = LIB_TEST_TABLE; la = 0; LIB_TEST_TABLE[0];");
    // The snippet takes a second reference in la, drops it with la = 0, then reads the intrinsic
    // again; code 0 shows the array survived losing that reference.
    EXPECT_EQ(again.code, 0) << again.text;
}

}  // namespace
