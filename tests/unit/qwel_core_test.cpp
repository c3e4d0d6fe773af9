// Qwel internals scripts cannot see: the hash, table registration and
// lookup order, the stack operations and their error codes, registered
// types with reference counts, and in-place string appends.
#include <gtest/gtest.h>

#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace qwel;

namespace {

std::string Reported;
void capture(const char* s) { Reported += s; Reported += "\n"; }

// Each test starts from a fresh init_qwel with Error_Code at 0, an empty Reported and capture as
// the error hook. The old hook is saved before it is replaced so TearDown can restore it. TearDown
// pops and frees every object a test left on the stack before calling restart_interpreter(1).
struct QwelTest : ::testing::Test {
    void SetUp() override {
        init_qwel();
        Error_Code = 0;
        Reported.clear();
        saved_hook = Error_Hook;
        Error_Hook = capture;
    }
    void TearDown() override {
        Object o;
        while (stack_depth()) { pop_object(&o); free_object(&o); }
        restart_interpreter(1);
        Error_Code = 0;
        Error_Hook = saved_hook;
    }
    void (*saved_hook)(const char*) = nullptr;
};

// one and two differ only in their return value, so comparing the call of an entry against
// first[0].call or second[0].call shows which intrinsic is installed.
int one() { return 1; }
int two() { return 2; }

}  // namespace

// Worked case for "ab": 98 + 5*97 = 583, and 583 & 0xFF = 71. The second loop checks that none of
// these names hashes to 0, including a 30-character name and two bytes with the high bit set.
TEST_F(QwelTest, HashBytes) {
    struct Case { const char* name; int want; };
    // h = c + 5h over 16 bits; the low byte, else the high byte, else the first character
    const Case cases[] = {{"a", 97}, {"ab", (98 + 5 * 97) & 0xFF}, {"\x01", 1}};
    for (const Case& c : cases) EXPECT_EQ(hash_name(c.name), c.want) << c.name;
    for (const char* n : {"x", "strcat", "abcdefghijabcdefghijabcdefghij", "\x80\x80"})
        EXPECT_NE(hash_name(n), 0) << n;
}

TEST_F(QwelTest, NewerTableWinsAndRedefinitionKeepsKinds) {
    static NameEntry first[] = {intrinsic<one>("qt_dup_name"), QWEL_END_TABLE};
    static NameEntry second[] = {intrinsic<two>("qt_dup_name"), QWEL_END_TABLE};
    // The static initializer performs the registrations once per process, so a repeated run of
    // this test does not add the tables again. The && adds QT2 only when QT1 succeeded.
    static bool once = add_intrinsic_table(first, "QT1") && add_intrinsic_table(second, "QT2");
    ASSERT_TRUE(once);
    // Both tables hold the name, and lookup returns the entry from the table added later.
    ASSERT_EQ(get_name("qt_dup_name"), &second[0]);
    // is_defined gives 1 for an intrinsic, against -2 for the global and 2 for the autoload in the
    // Names test.
    EXPECT_EQ(is_defined("qt_dup_name"), 1);
    // A script function may not take an intrinsic's name.
    EXPECT_EQ(add_name("qt_dup_name", nullptr, FUNCTION_KIND, 0), 0);
    EXPECT_EQ(Error_Code, DUPLICATE_DEFINITION);
    EXPECT_EQ(Reported, "qt_dup_name\nQwel Error: Duplicate Definition\n");
    Error_Code = 0;
    // The same kind overwrites the entry in place.
    EXPECT_EQ(add_intrinsic(intrinsic<one>("qt_dup_name")), 1);
    // Re-adding the name as an intrinsic rewrites the entry found for it, which is second[0], so
    // its call becomes one's.
    EXPECT_EQ(second[0].call, first[0].call);
}

// Thirty characters is accepted and thirty-one is not. $, !, ? and _ are name characters but - is
// not. Each rejection adds one line to Reported, in call order.
TEST_F(QwelTest, Names) {
    EXPECT_EQ(check_name("abcdefghijabcdefghijabcdefghij"), 1);
    EXPECT_EQ(check_name("$x!?_9"), 1);
    EXPECT_EQ(check_name("abcdefghijabcdefghijabcdefghij1"), 0);
    EXPECT_EQ(check_name("a-b"), 0);
    EXPECT_EQ(Reported, "Name too long.\nName Syntax\n");
    Error_Code = 0;
    // Adding an existing global still returns 1 and keeps the same entry pointer.
    ASSERT_EQ(add_global_variable("qt_global"), 1);
    NameEntry* e = get_name("qt_global");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(add_global_variable("qt_global"), 1);   // already defined: nothing changes
    EXPECT_EQ(get_name("qt_global"), e);
    EXPECT_EQ(is_defined("qt_global"), -2);
    // Redefining a function keeps its slot.
    ASSERT_EQ(eval("define qt_fn() { return 1; }"), 1);
    NameEntry* f = get_function("qt_fn");
    ASSERT_EQ(eval("define qt_fn() { return 2; }"), 1);
    EXPECT_EQ(get_function("qt_fn"), f);
    // autoload registers the name without reading the file, and is_defined then reports 2.
    ASSERT_EQ(eval("autoload(\"qt_auto\", \"nowhere.qw\");"), 1);
    EXPECT_EQ(is_defined("qt_auto"), 2);
}

// Exactly STACK_SIZE pushes succeed. The next push returns 1, sets STACK_OVERFLOW and leaves the
// depth unchanged.
TEST_F(QwelTest, StackOperations) {
    for (int i = 0; i < STACK_SIZE; i++) ASSERT_EQ(push_integer(i), 0);
    EXPECT_EQ(push_integer(1), 1);
    EXPECT_EQ(Error_Code, STACK_OVERFLOW);
    EXPECT_EQ(stack_depth(), STACK_SIZE);
    Error_Code = 0;
    Object o;
    while (stack_depth()) pop_object(&o);
    // Popping an empty stack returns 1, sets STACK_UNDERFLOW and leaves the output object marked
    // UNSET_OBJECT.
    EXPECT_EQ(pop_object(&o), 1);
    EXPECT_EQ(Error_Code, STACK_UNDERFLOW);
    EXPECT_EQ(o.main_type, UNSET_OBJECT);
    Error_Code = 0;

    double f;
    int was_int = -1, i = 0;
    push_integer(7);
    // Popping an integer as a float succeeds: the value is converted to 7.0, was_int is set to 1
    // and the integer itself is returned in i.
    EXPECT_EQ(pop_float(&f, &was_int, &i), 0);
    EXPECT_EQ(f, 7.0);
    EXPECT_EQ(was_int, 1);
    EXPECT_EQ(i, 7);

    push_string("text");
    EXPECT_EQ(pop_integer(&i), 1);   // the string is released
    EXPECT_EQ(Error_Code, TYPE_MISMATCH);
    Error_Code = 0;

    char* s;
    int must_free;
    // A pushed string comes back with must_free set to 1, so the caller owns it and frees it
    // below.
    push_string("owned");
    ASSERT_EQ(pop_string(&s, &must_free), 0);
    EXPECT_STREQ(s, "owned");
    EXPECT_EQ(must_free, 1);
    free(s);

    // A null string is refused with MALLOC_ERROR rather than being pushed.
    EXPECT_EQ(push_malloced_string(nullptr), 1);
    EXPECT_EQ(Error_Code, MALLOC_ERROR);
    Error_Code = 0;

    // reverse_stack: a count on top, then the objects to reverse
    push_integer(1); push_integer(2); push_integer(3); push_integer(3);
    // Trace: the stack holds 1 2 3 with the count 3 on top. The count is consumed, and the pointer
    // returned is the lowest of the three, now 3 2 1.
    Object* low = reverse_stack(0);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low[0].value.i, 3);
    EXPECT_EQ(low[2].value.i, 1);
    // A count of 9 with only three objects under it fails with STACK_UNDERFLOW. TearDown frees
    // what is left on the stack.
    push_integer(9);
    EXPECT_EQ(reverse_stack(0), nullptr);
    EXPECT_EQ(Error_Code, STACK_UNDERFLOW);
}

// Each push of an owned string makes its own copy, so freeing var leaves both stacked strings
// valid. A literal is pushed by pointer, and an unset variable fails with a message.
TEST_F(QwelTest, VariableValuesCopyOwnedStringsOnly) {
    Object var = {OWNED_OBJECT, STRING_TYPE, 0, {0}};
    var.value.s = copy_string("abc");
    push_variable_value(&var);
    push_variable_value(&var);
    EXPECT_NE(stack_top(0)->value.s, var.value.s);
    EXPECT_NE(stack_top(0)->value.s, stack_top(1)->value.s);
    free_object(&var);
    Object lit = {LITERAL_OBJECT, STRING_TYPE, 0, {0}};
    lit.value.s = const_cast<char*>("literal");
    push_variable_value(&lit);
    EXPECT_EQ(stack_top(0)->value.s, lit.value.s);
    Object unset = {UNSET_OBJECT, 0, 0, {0}};
    EXPECT_EQ(push_variable_value(&unset), 1);
    EXPECT_EQ(Reported, "Variable uninitialized.\n");
}

namespace {
// Destroyed counts destroy callbacks, which lets the test see exactly when a reference count
// reaches zero.
int Destroyed;
void count_destroy(void* data) { Destroyed++; free(data); }
// add_ints handles OP_PLUS only: it pushes the sum of the two int payloads and returns 1. For any
// other op it returns 0.
int add_ints(int op, int, int, void* a, void* b) {
    if (op != OP_PLUS) return 0;
    push_integer(*(int*)a + *(int*)b);
    return 1;
}
}  // namespace

TEST_F(QwelTest, RegisteredTypes) {
    constexpr int T = 150;
    EXPECT_EQ(create_user_object(T), nullptr);
    EXPECT_EQ(Reported, "Type not registered.\n");   // code -3: the message is the text
    Error_Code = 0;
    EXPECT_EQ(create_user_object(10), nullptr);
    ASSERT_EQ(register_class(T, count_destroy, nullptr), 1);
    // Registering a type that is already registered returns 0.
    EXPECT_EQ(register_class(T, count_destroy, nullptr), 0);
    // A binary op needs both of its types registered.
    EXPECT_EQ(register_binary_op(T, 151, add_ints), 0);   // 151 is not registered
    ASSERT_EQ(register_binary_op(T, T, add_ints), 1);

    Destroyed = 0;
    UserObject* a = create_user_object(T);
    a->data = malloc(sizeof(int));
    *(int*)a->data = 40;
    UserObject* b = create_user_object(T);
    b->data = malloc(sizeof(int));
    *(int*)b->data = 2;
    push_user_object(a);
    push_user_object(b);
    EXPECT_EQ(a->ref_count, 1);
    // The pair (T, T) dispatches to add_ints, which pushes 40 + 2 = 42. Dropping both operands to
    // zero references calls count_destroy twice.
    binary_operation(OP_PLUS);   // releases both operands
    EXPECT_EQ(Destroyed, 2);
    int r = 0;
    EXPECT_EQ(pop_integer(&r), 0);
    EXPECT_EQ(r, 42);

    UserObject* c = create_user_object(T);
    c->data = malloc(1);
    // c is pushed twice. The mistyped pop releases one reference, so Destroyed stays at 2. The
    // second pop returns c with the last reference, which free_user_object releases, bringing the
    // count to 3.
    push_user_object(c);
    push_user_object(c);
    EXPECT_EQ(pop_user_object(T + 1), nullptr);   // wrong type: released, code 6
    EXPECT_EQ(Error_Code, TYPE_MISMATCH);
    Error_Code = 0;
    EXPECT_EQ(Destroyed, 2);
    EXPECT_EQ(pop_user_object(T), c);
    free_user_object(c);
    EXPECT_EQ(Destroyed, 3);
}

TEST_F(QwelTest, AppendInPlaceWhenTheStringIsStoredBack) {
    // 50000 appends of "ab" must leave one string of 100000 characters on the stack.
    ASSERT_EQ(eval("define qt_build(n) { variable s = \"\", i; for (i = 0; i < n; i++) s = strcat(s, \"ab\"); return s; }"), 1);
    ASSERT_EQ(eval("qt_build(50000);"), 1);
    ASSERT_EQ(stack_depth(), 1);
    EXPECT_EQ(strlen(stack_top(0)->value.s), 100000u);
    // The variable keeps its value when the result goes elsewhere.
    ASSERT_EQ(eval("variable qt_a = \"x\", qt_b; qt_b = strcat(qt_a, \"y\"); qt_a; qt_b;"), 1);
    // qt_a was pushed before qt_b, so it sits one below the top.
    EXPECT_STREQ(stack_top(1)->value.s, "x");
    EXPECT_STREQ(stack_top(0)->value.s, "xy");
}

// Whatever Float_Format holds, format_float produces the text shown. "%s", "%n%f" and "%f%f" all
// give the plain "%f" output, while "%.2f" and a format with literal text and "%%" are used as
// written. The format is set back to "%f" at the end.
TEST_F(QwelTest, FloatFormatIsChecked) {
    char buf[64];
    const char* formats[] = {"%.2f", "%s", "%n%f", "%f%f", "x%%%e"};
    const char* want[] = {"1.50", "1.500000", "1.500000", "1.500000", "x%1.500000e+00"};
    for (int i = 0; i < 5; i++) {
        strcpy(Float_Format, formats[i]);
        format_float(buf, sizeof buf, 1.5);
        EXPECT_STREQ(buf, want[i]) << formats[i];
    }
    strcpy(Float_Format, "%f");
}

// In the dumps, [=$1 =$0] shows the parameters stored last first. qt_c's $0(take) marks the
// argument that is also the variable the strcat result is stored back into, the case AppendInPlace
// exercises.
TEST_F(QwelTest, CompiledBodies) {
    struct Case { const char* source; const char* name; const char* want; };
    const Case cases[] = {
        {"define qt_a(a, b) { return a + b * 2; }", "qt_a", "[=$1 =$0] $0 [$1 2 *] + return"},
        {"define qt_b(n) { variable s = 0, i; for (i = 0; i < n; i++) s += i; return s; }", "qt_b",
         "[=$0] [0 =$1] { [0 =$2] } { [$2 $0 <] } { [1 +=$2] } { [$2 +=$1] } for $1 return"},
        {"define qt_c(s) { s = strcat(s, \"x\"); }", "qt_c", "[=$0] $0(take) \"x\" strcat =$0"},
        {"define qt_d(x) { if (x) return 1; else return 2; }", "qt_d",
         "[=$0] $0 { 1 return } { 2 return } else"},
        {"define qt_e() { return; }", "qt_e", "return"},
        {"define qt_f(v) { switch (v) { case 1: return; } { pop(); } }", "qt_f",
         "[=$0] $0 { 1 case : return } { pop } switch"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(eval(c.source), 1) << c.source;
        NameEntry* f = get_function(c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(dump_code((CodeEntry*)f->address), c.want) << c.source;
    }
    // A body that is only a bare return gets the shared Return_Block rather than code of its own.
    EXPECT_EQ(get_function("qt_e")->address, (void*)Return_Block);   // the shared body
}
