// qwel/qwel.h -- the public interface of the Qwel interpreter. The editor
// (and every intrinsic library) reaches the interpreter only through this
// header: values and the stack, name tables and intrinsic registration,
// registered types, errors, hooks, loading and evaluation.
//
// Intrinsic tables are written as typed lists; see "typed intrinsic tables"
// below.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace qwel {

struct NameEntry;
struct UserObject;
struct CodeEntry;
struct LoadContext;

// ---------------------------------------------------------------- values

// Object main types.
constexpr uint8_t UNSET_OBJECT = 0;     // a variable that was never assigned
constexpr uint8_t LITERAL_OBJECT = 8;   // borrowed from compiled code, never freed
constexpr uint8_t OWNED_OBJECT = 0x30;  // owned: an owned string is freed with the value

// Data types (also intrinsic result types and intrinsic variable types).
constexpr uint8_t VOID_TYPE = 1;        // intrinsic result: none
constexpr uint8_t INT_TYPE = 2;         // 32-bit signed integer
constexpr uint8_t FLOAT_TYPE = 3;       // double
constexpr uint8_t INT_PTR_TYPE = 5;     // intrinsic variable: address holds an int*
constexpr uint8_t REF_TYPE = 6;         // reference to a name (value.n)
constexpr uint8_t STRING_TYPE = 10;     // NUL-terminated string (value.s)
constexpr uint8_t ARRAY_TYPE = 20;      // first registered type number

// One value, stored by value on the stack and in variables.
struct Object {
    uint8_t main_type;  // UNSET_OBJECT, LITERAL_OBJECT or OWNED_OBJECT
    uint8_t data_type;  // INT_TYPE, FLOAT_TYPE, REF_TYPE, STRING_TYPE, >= 20 registered
    uint32_t length;    // owned string: its length when known, 0 = unknown (strlen it)
    union {
        int32_t i;      // INT_TYPE
        double f;       // FLOAT_TYPE
        char* s;        // STRING_TYPE (malloc'd when owned)
        NameEntry* n;   // REF_TYPE
        UserObject* u;  // registered types
        void* p;
    } value;
};

// An instance of a registered type, reference counted.
struct UserObject {
    uint8_t main_type;   // always OWNED_OBJECT
    uint8_t data_type;   // the registered type number (20..255)
    void* data;          // the type-specific record
    int32_t ref_count;   // +1 per push, -1 per free; destroyed at 0
};

using DestroyFn = void (*)(void* data);
using ToStringFn = char* (*)(void* data);           // malloc'd printable form, or null
// Unary and binary operators: push the result and return non-zero, or return 0
// ("Operation undefined for type."). A pointer is the address of the value for
// types below 10, the string itself for 10..19, the instance's data from 20 on.
using UnaryOpFn = int (*)(int op, int type, void* a);
using BinaryOpFn = int (*)(int op, int type_a, int type_b, void* a, void* b);

struct BinaryOpNode {
    uint8_t other_type;  // type of the other operand
    BinaryOpFn fn;
    BinaryOpNode* next;  // appended at the end
};

struct TypeClass {
    DestroyFn destroy;          // never null after registration
    ToStringFn to_string;       // may be null
    UnaryOpFn unary_op;         // may be null
    BinaryOpNode* binary_ops;   // list head
};
extern TypeClass* Classes[256];  // indexed by type number; null = not registered

// Operator codes handed to type operators (binary: 1..10, unary: 11..15).
enum {
    OP_PLUS = 1, OP_MINUS, OP_TIMES, OP_DIVIDE, OP_EQ, OP_NE, OP_GT, OP_GE, OP_LT, OP_LE,
    OP_ABS = 11, OP_SIGN, OP_SQR, OP_MUL2, OP_CHS,
    OP_MOD = 16, OP_OR, OP_AND, OP_BAND, OP_BOR, OP_BXOR, OP_SHL, OP_SHR,
    OP_NOT = 24, OP_BNOT = 25
};

// ---------------------------------------------------------------- names

// Name kinds.
constexpr uint8_t LOCAL_KIND = 1;
constexpr uint8_t INTRINSIC_KIND = 6;
constexpr uint8_t FUNCTION_KIND = 7;      // script function (arg_type 0xFF: autoload stub)
constexpr uint8_t GLOBAL_KIND = 13;
constexpr uint8_t RW_VARIABLE_KIND = 14;  // read-write intrinsic variable
constexpr uint8_t RO_VARIABLE_KIND = 15;  // read-only intrinsic variable
constexpr uint8_t AUTOLOAD_STUB = 0xFF;
constexpr int MAX_NAME_LEN = 30;

// Calls one typed intrinsic: pops its arguments, checks and converts them,
// calls the function and pushes its result (see intrinsic<> below).
using IntrinsicCall = void (*)();
// What a typed intrinsic's argument takes.
enum : uint8_t { PARAM_INT = 1, PARAM_NUMBER = 2, PARAM_STRING = 3 };

// One name. Static intrinsic tables are arrays of these ended by an empty
// entry (QWEL_END_TABLE); registration overwrites the placeholder hash.
struct NameEntry {
    uint8_t hash;        // 0 = empty entry
    char name[31];       // NUL-terminated, at most 30 characters
    uint8_t arg_type;    // intrinsic: (nargs << 4) | result; variable: data type;
                         // script function: number of locals (0xFF autoload stub)
    uint8_t kind;        // *_KIND above
    uint16_t params;     // typed intrinsic: 2 bits per argument, the first in
                         // the low bits (PARAM_INT, PARAM_NUMBER, PARAM_STRING)
    void* address;       // untyped intrinsic: the function; variable, global's
                         // Object*, compiled block, autoload file name
                         // (malloc'd), local: slot number
    IntrinsicCall call;  // typed intrinsic: its caller; null otherwise
};

// The untyped form, kept while tables move to the typed list below: the
// function gets its arguments as pointers and nothing checks their types.
#define QWEL_INTRINSIC(nm, fn, nargs, result) \
    {'.', nm, (uint8_t)(((nargs) << 4) | (result)), ::qwel::INTRINSIC_KIND, 0, (void*)(fn), nullptr}
#define QWEL_VARIABLE(nm, addr, type, readonly) \
    {'.', nm, (uint8_t)(type), (uint8_t)((readonly) ? ::qwel::RO_VARIABLE_KIND : ::qwel::RW_VARIABLE_KIND), 0, (void*)(addr), nullptr}
#define QWEL_END_TABLE {0, "", 0, 0, 0, nullptr, nullptr}

// Header of one registered table.
struct NameTable {
    NameTable* next;         // the previously registered table
    NameEntry* entries;
    int count;               // entries before the terminator
    char name[32];
    int16_t first_index[256];  // first entry with each hash, -1 if none
};
extern NameTable* Name_Tables;          // most recently registered first

constexpr int GLOBAL_TABLE_SIZE = 1500;
extern NameEntry Global_Names[GLOBAL_TABLE_SIZE];

int hash_name(const char* name);        // 1..255, also left in Current_Hash
NameEntry* find_name(const char* name); // match, empty global slot (hash 0), or null when full
int add_intrinsic_table(NameEntry* entries, const char* table_name);  // 1 ok, 0 failure
// Registers one table made of several entry arrays (each ended by an empty
// entry), concatenated in the given order; lets each subsystem keep its own
// array in its own file. 1 ok, 0 failure.
int add_intrinsic_table_parts(NameEntry* const* parts, int nparts, const char* table_name);
int add_name(const char* name, void* address, int kind, int arg_type);  // 1 ok, 0 failure
// add_name for a typed intrinsic entry (intrinsic<> below): defines the name,
// or redefines an intrinsic of that name in place. 1 ok, 0 failure.
int add_intrinsic(const NameEntry& entry);
int add_global_variable(const char* name);   // 1 ok (or already defined), 0 failure
int check_name(const char* name);            // 1 ok; else reports and returns 0
int is_defined(const char* name);            // 0, 1 intrinsic fn, 2 script fn, -1 intr var, -2 global
NameEntry* get_function(const char* name);   // script function (or autoload stub), else null
NameEntry* get_name(const char* name);       // any defined name, else null
int autoload(const char* function, const char* file);

// ---------------------------------------------------------------- stack

constexpr int STACK_SIZE = 1000;
extern Object Stack[STACK_SIZE];
extern Object* Stack_Pointer;           // next free slot

// All return 0 on success and 1 on failure (Error_Code set) unless noted.
int push_object(const Object* obj);
int pop_object(Object* obj);
int pop_basic_object(Object* obj);      // registered-type instances refused (code 6)
int pop_integer(int* i);
int pop_float(double* f, int* was_integer, int* integer);
int pop_string(char** s, int* must_free);   // free(s) when must_free
UserObject* pop_user_object(int type);      // reference passes to the caller; null on failure
int push_integer(int i);
int push_float(double f);
int push_string(const char* s);             // pushes an owned copy
int push_nstring(const char* s, size_t n);  // pushes an owned copy of n bytes
int push_malloced_string(char* s);          // takes ownership of a malloc'd string
int push_user_object(UserObject* u);
UserObject* create_user_object(int type);
void free_user_object(UserObject* u);
void free_object(Object* obj);              // releases an owned string or instance
Object* reverse_stack(int extra);
int push_variable_value(Object* var);
int stack_depth();
// The object `depth` places below the top (0 = top), or null.
Object* stack_top(int depth);
// Appends n bytes to a string object in place. An owned string grows its
// capacity geometrically, so repeated appends to the only copy are amortised
// O(1); a literal is first made an owned copy. 0 ok, 1 malloc error.
int string_append(Object* obj, const char* text, size_t n);

char* make_nstring(const char* s, size_t n);  // malloc'd copy of n bytes (-5 on failure)
char* copy_string(const char* s);

// Any value as newly allocated text ("?" when it has none): the conversion of
// `string`, `print_stack` and tracebacks.
char* value_to_string(const Object* obj);
extern char Float_Format[16];           // printf format for floats, "%f" at start
// Formats f with Float_Format into buf (a format that is not one plain float
// conversion is replaced by "%f", so no script text can misuse printf).
void format_float(char* buf, size_t size, double f);

// ---------------------------------------------------------------- types

int register_class(int type, DestroyFn destroy, ToStringFn to_string);  // 1 ok
int register_binary_op(int type_a, int type_b, BinaryOpFn fn);          // 1 ok
int register_unary_op(int type, UnaryOpFn fn);                          // 1 ok

// ---------------------------------------------------------------- errors

// The one error code of the program (the editor shares it): 0 none,
// 1 intrinsic error, 2 user break, the interpreter's codes below.
extern std::atomic<int> Error_Code;
enum {
    STACK_OVERFLOW = -1, STACK_UNDERFLOW = -2, UNKNOWN_ERROR = -3, UNKNOWN_ERROR_4 = -4,
    MALLOC_ERROR = -5, INVALID_PARAMETER = -6,
    INTRINSIC_ERROR = 1, USER_BREAK = 2, UNDEFINED_NAME = 3, SYNTAX_ERROR = 4,
    DUPLICATE_DEFINITION = 5, TYPE_MISMATCH = 6, READ_ONLY_ERROR = 7, DIVIDE_ERROR = 8
};
void set_error(int code);                  // sets Error_Code when it is still 0
void qwel_error(const char* message);     // reports the current error (see the executor)

extern int Traceback;                      // script variable _traceback
extern int Qwel_Trace;                     // script variable _qweltrace

// ---------------------------------------------------------------- hooks

// Installed by the application; null means the built-in behaviour.
extern void (*Error_Hook)(const char* text);     // error output
extern void (*Trace_Hook)(const char* text);     // trace output (default: stderr)
extern void (*Clear_Error_Hook)();               // run by _clear_error
// Run after a script assigned an intrinsic variable, so the application can
// keep the value in its valid range.
extern void (*Assign_Hook)(NameEntry* variable);
// Source open and close: 0 done, 9 cannot open, 10 not handled.
extern int (*Open_Hook)(LoadContext* ctx);
extern int (*Close_Hook)(LoadContext* ctx);

// ---------------------------------------------------------------- loading

// Source kinds of a load.
constexpr int FILE_SOURCE = 70, BYTE_COMPILE_SOURCE = 67, STRING_SOURCE = 83, BUFFER_SOURCE = 66;

// One load of a source.
struct LoadContext {
    const char* name;        // file name, the text to evaluate, or the application's source
    void* client;            // the open file, or the application's reader state
    int lines_left;          // string source: lines still to deliver (-1 when finished)
    char* position;          // current position in a string, or the line buffer
    int type;                // *_SOURCE, or the application's own code
    char* buffer;            // line buffer (512 bytes for files)
    char* (*read_line)(LoadContext* ctx);  // next line (NUL-terminated) or null at the end
    int line_number;         // lines delivered so far
    char token[256];         // the parser's token buffer for this load
    int token_column;        // offset in the current line just past the last token
};

int load(LoadContext* ctx);                 // 9 cannot open, else the error code left
int evalfile(const char* file);             // 1 ok (also "cannot open"), 0 error while loading
int eval(const char* text);                 // 1 ok, 0 error (reported)
int byte_compile_file(const char* file, int plain);
int run_hook(const char* name, const char* s1, const char* s2);  // 1 ran and no error
int execute_function(const char* name);     // 1 called, 0 not a function
int call_function(NameEntry* fn);           // calls a script function
void restart_interpreter(int full);
int define_for_ifdef(const char* name);     // 1 ok, 0 table full

// Interpreter start: registers the integer and float types with their
// operators and the core intrinsics, creates the standard globals and the
// preprocessor names. The application registers "_Basic", "_Math" and its own
// tables afterwards (see qwel/stdlib.h). 1 ok, 0 failure.
int init_qwel();

// Token helpers shared with the standard library.
const char* decode_escape(const char* p, int* ch);   // p just after the backslash
// Copies [start, end) decoding backslash escapes; dst needs end - start + 1 bytes.
void copy_unescaped(char* dst, const char* start, const char* end);
int parse_integer(const char* text);
int qwel_guess_type(const char* text);      // 2, 3 or 10

// ---------------------------------------------------------------- typed intrinsic tables
//
// An intrinsic table is a list of entries made from the C++ functions and
// variables themselves; the argument count, the argument types and the
// result type come from the function's type, and a name longer than 30
// characters does not compile:
//
//   static int my_len(const char* s) { return (int)strlen(s); }
//   static void my_pops() { int n; if (pop_integer(&n)) return; ... }  // pops what it needs
//   NameEntry My_Table[] = {
//       intrinsic<my_len>("my_len"),
//       intrinsic<goto_line>("goto_line"),                // void goto_line(int)
//       intrinsic<setbuf, VOID_TYPE>("setbuf"),           // its result is dropped
//       intrinsic<my_pops>("my_pops"),
//       variable("WRAP", &WRAP),                          // int, double, int* or char[]
//       read_only_variable("BATCH", &BATCH),
//       QWEL_END_TABLE
//   };
//
// Arguments come from the stack in script order, by the language's rules:
// `int` takes an integer; `double` a float or an integer (converted);
// `const char*` (or `char*`) a string, valid during the call. Any other value
// is a type mismatch (code 6) and too few values a stack underflow (code -2):
// the values taken are released and the function is not called. Results:
// `void` none; `int` or `bool` an integer; `double` a float; `const char*` or
// `char*` a string the interpreter copies (null sets the intrinsic error).

namespace typed {

template <typename T> struct Param;
template <> struct Param<int> {
    static constexpr uint16_t code = PARAM_INT;
    static bool fits(const Object& o) { return o.data_type == INT_TYPE; }
    static int get(const Object& o) { return o.value.i; }
};
template <> struct Param<double> {
    static constexpr uint16_t code = PARAM_NUMBER;
    static bool fits(const Object& o) { return o.data_type == INT_TYPE || o.data_type == FLOAT_TYPE; }
    static double get(const Object& o) { return o.data_type == INT_TYPE ? (double)o.value.i : o.value.f; }
};
template <> struct Param<const char*> {
    static constexpr uint16_t code = PARAM_STRING;
    static bool fits(const Object& o) { return o.data_type == STRING_TYPE; }
    static char* get(const Object& o) { return o.value.s; }
};
template <> struct Param<char*> : Param<const char*> {};

template <typename R> struct Result;
template <> struct Result<void> { static constexpr uint8_t type = VOID_TYPE; };
template <> struct Result<int> { static constexpr uint8_t type = INT_TYPE; };
template <> struct Result<bool> { static constexpr uint8_t type = INT_TYPE; };
template <> struct Result<double> { static constexpr uint8_t type = FLOAT_TYPE; };
template <> struct Result<const char*> { static constexpr uint8_t type = STRING_TYPE; };
template <> struct Result<char*> { static constexpr uint8_t type = STRING_TYPE; };

// Moves the top n values into args (args[0] the deepest). When fewer are on
// the stack they are all released and false is returned with the underflow
// set.
bool take_arguments(Object* args, int n);
void release_arguments(Object* args, int n);
void push_result(int v);
void push_result(double v);
void push_result(const char* s);

template <typename F> struct Signature;
template <typename R, typename... A> struct Signature<R (*)(A...)> {
    static constexpr int arity = (int)sizeof...(A);
    static constexpr uint8_t result = Result<std::remove_cv_t<R>>::type;
    static constexpr uint16_t params() {
        uint16_t p = 0;
        int i = 0;
        ((p |= (uint16_t)(Param<std::remove_cv_t<A>>::code << (2 * i++))), ...);
        return p;
    }

    // The values taken for one call, released however the call ends (a
    // recovery jump may pass through it).
    struct Arguments {
        Object v[sizeof...(A) > 0 ? sizeof...(A) : 1];
        int taken = 0;
        Arguments() = default;
        Arguments(const Arguments&) = delete;
        Arguments& operator=(const Arguments&) = delete;
        ~Arguments() { release_arguments(v, taken); }
    };

    template <auto Fn, bool Drop, size_t... I>
    static void run(std::index_sequence<I...>) {
        constexpr int n = (int)sizeof...(A);
        Arguments args;
        if constexpr (n > 0) {
            if (!take_arguments(args.v, n)) return;
            args.taken = n;
            if (!(Param<std::remove_cv_t<A>>::fits(args.v[I]) && ...)) {
                set_error(TYPE_MISMATCH);
                return;
            }
        }
        if constexpr (std::is_void_v<R> || Drop) {
            Fn(Param<std::remove_cv_t<A>>::get(args.v[I])...);
        } else if constexpr (std::is_same_v<std::remove_cv_t<R>, bool>) {
            push_result((int)Fn(Param<std::remove_cv_t<A>>::get(args.v[I])...));
        } else {
            push_result(Fn(Param<std::remove_cv_t<A>>::get(args.v[I])...));
        }
    }
    template <auto Fn, bool Drop> static void call() { run<Fn, Drop>(std::index_sequence_for<A...>{}); }
};
template <typename R, typename... A> struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <typename T> struct Variable;
template <> struct Variable<int> { static constexpr uint8_t type = INT_TYPE; };
template <> struct Variable<double> { static constexpr uint8_t type = FLOAT_TYPE; };
template <> struct Variable<int*> { static constexpr uint8_t type = INT_PTR_TYPE; };
template <> struct Variable<char> { static constexpr uint8_t type = STRING_TYPE; };

template <size_t N>
constexpr NameEntry entry(const char (&name)[N], uint8_t arg_type, uint8_t kind) {
    static_assert(N >= 2 && N - 1 <= MAX_NAME_LEN, "a name has 1 to 30 characters");
    NameEntry e{};
    e.hash = '.';
    for (size_t i = 0; i < N; i++) e.name[i] = name[i];
    e.arg_type = arg_type;
    e.kind = kind;
    return e;
}

}  // namespace typed

// The entry of intrinsic function Fn. Result may name VOID_TYPE to drop the
// function's result; any other result type comes from the function.
template <auto Fn, int Result = 0, size_t N>
constexpr NameEntry intrinsic(const char (&name)[N]) {
    using S = typed::Signature<std::decay_t<decltype(Fn)>>;
    static_assert(S::arity <= 7, "an intrinsic takes at most 7 arguments");
    static_assert(Result == 0 || Result == VOID_TYPE || Result == S::result,
                  "only VOID_TYPE may replace the function's own result type");
    constexpr uint8_t result = Result ? (uint8_t)Result : S::result;
    NameEntry e = typed::entry(name, (uint8_t)((S::arity << 4) | result), INTRINSIC_KIND);
    e.params = S::params();
    e.call = &S::template call<Fn, result == VOID_TYPE>;
    return e;
}

// The entry of a read-write intrinsic variable: an int, a double, an int*
// (the value is read through it) or a char array (a string).
template <typename T, size_t N>
constexpr NameEntry variable(const char (&name)[N], T* address) {
    NameEntry e = typed::entry(name, typed::Variable<T>::type, RW_VARIABLE_KIND);
    e.address = address;
    return e;
}
template <typename T, size_t N>
constexpr NameEntry read_only_variable(const char (&name)[N], T* address) {
    NameEntry e = typed::entry(name, typed::Variable<T>::type, RO_VARIABLE_KIND);
    e.address = address;
    return e;
}

}  // namespace qwel
