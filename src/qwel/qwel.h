// qwel/qwel.h -- the public interface of the Qwel interpreter. The editor
// (and every intrinsic library) reaches the interpreter only through this
// header: values and the stack, name tables and intrinsic registration,
// registered types, errors, hooks, loading and evaluation.
//
// Writing an intrinsic table:
//
//   static int my_len(char* s) { return (int)strlen(s); }      // 1 string arg
//   static void my_goto(int* n) { ... }                          // 1 integer arg
//   static void my_pops() { int n; if (pop_integer(&n)) return; ... }  // pops itself
//   NameEntry My_Table[] = {
//       QWEL_INTRINSIC("my_len", my_len, 1, STRING_RESULT... ),
//       ...
//       QWEL_END_TABLE
//   };
//
// Arguments are passed as pointers in script order: `int*` for an integer,
// `double*` for a float, `char*` for a string, the instance's `data` for a
// registered type. Result types: VOID_TYPE (1), INT_TYPE (2) returns `int`,
// FLOAT_TYPE (3) returns `double`, STRING_TYPE (10) returns `char*` (copied by
// the interpreter; null means failure).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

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

// One name. Static intrinsic tables are arrays of these ended by an empty
// entry (QWEL_END_TABLE); registration overwrites the placeholder hash.
struct NameEntry {
    uint8_t hash;        // 0 = empty entry
    char name[31];       // NUL-terminated, at most 30 characters
    uint8_t arg_type;    // intrinsic: (nargs << 4) | result; variable: data type;
                         // script function: number of locals (0xFF autoload stub)
    uint8_t kind;        // *_KIND above
    void* address;       // function, variable, global's Object*, compiled block,
                         // autoload file name (malloc'd), local: slot number
};

#define QWEL_INTRINSIC(nm, fn, nargs, result) \
    {'.', nm, (uint8_t)(((nargs) << 4) | (result)), ::qwel::INTRINSIC_KIND, (void*)(fn)}
#define QWEL_VARIABLE(nm, addr, type, readonly) \
    {'.', nm, (uint8_t)(type), (uint8_t)((readonly) ? ::qwel::RO_VARIABLE_KIND : ::qwel::RW_VARIABLE_KIND), (void*)(addr)}
#define QWEL_END_TABLE {0, "", 0, 0, nullptr}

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

}  // namespace qwel
