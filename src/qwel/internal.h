// qwel/internal.h -- records and globals shared by the interpreter's own
// units (tokenizer, parser, compiler, executor, loader). Not for the editor.
#pragma once
#include "qwel/qwel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qwel {

// ---------------------------------------------------------------- code

// Code entry main types.
enum : uint8_t {
    C_END = 0, C_LOCAL = 1, C_INT_BINARY = 2, C_BINARY = 3, C_INTRINSIC = 6, C_FUNCTION = 7,
    C_LITERAL = 8, C_BLOCK = 9, C_ASSIGN = 10, C_UNARY = 11, C_INT_UNARY = 12, C_GLOBAL = 13,
    C_RW_VARIABLE = 14, C_RO_VARIABLE = 15, C_RETURN = 16, C_BREAK = 17, C_CONTINUE = 18,
    C_EXCH = 19, C_COLON = 20, C_LOCAL_REF = 21, C_NAME_REF = 22, C_EXEC_ERROR_BLOCK = 23,
    C_X_USER_BLOCK0 = 24, C_OWNED_STRING = 48,
    // Fused entries the compiler makes from common sequences inside blocks
    // and function bodies (value.pair); each behaves exactly like the
    // entries it replaces.
    C_LOCAL_LIT_OP = 40,      // local a, integer literal b, binary operator sub_type
    C_LOCAL_LOCAL_OP = 41,    // local a, local b, binary operator sub_type
    C_LOCAL_TO_LOCAL = 42,    // local a, then assignment sub_type to local b
    C_LIT_TO_LOCAL = 43,      // integer literal a, then assignment sub_type to local b
    C_TAKE_ARGS = 44          // at the head of a body: "=" to locals a, a-1, ... (b of them)
};
// Set in sub_type of a C_LOCAL or C_GLOBAL entry: move the value out of the
// variable instead of copying it (the variable is reassigned right after;
// see the compiler's append peephole).
constexpr uint8_t TAKE_VALUE = 0x80;

// One compiled postfix token; a block is an array ended by main_type 0.
struct CodeEntry {
    uint8_t main_type;
    uint8_t sub_type;
    union {
        int32_t i;
        struct { int32_t a, b; } pair;
        void* p;
        NameEntry* n;
        CodeEntry* block;
        double* f;
        char* s;
    } value;
};

// Assignment codes (sub_type of C_ASSIGN and of the fused stores): the
// target's base plus the operation.
enum AssignOp { A_SET, A_ADD, A_SUB, A_INC, A_DEC };   // =, +=, -=, ++, --
enum : uint8_t {
    ASSIGN_LOCAL = 0x21, ASSIGN_GLOBAL = 0x26, ASSIGN_INTRINSIC = 0x2B,
    SET_LOCAL = ASSIGN_LOCAL + A_SET, ADD_LOCAL = ASSIGN_LOCAL + A_ADD, SUB_LOCAL = ASSIGN_LOCAL + A_SUB,
    INC_LOCAL = ASSIGN_LOCAL + A_INC, DEC_LOCAL = ASSIGN_LOCAL + A_DEC
};

// Directive codes.
enum {
    D_ERROR_BLOCK = 1, D_EXIT_BLOCK = 2, D_USER_BLOCK0 = 3,
    D_ANDELSE = 0x11, D_ORELSE = 0x12, D_SWITCH = 0x13,
    D_IF = 0x41, D_NOTIF = 0x42, D_ELSE = 0x43,
    D_LOOP = 0x81, D_WHILE = 0x82, D_CFOR = 0x83, D_FOREVER = 0x84, D_FOR = 0x85, D_DO_WHILE = 0x86
};
int directive_code(const char* word);   // 0 when not a directive word
int operator_code(const char* word);    // table code (negative: any types), 0 when none
int unary_code(const char* word);       // 11..15, 24, 25, or 0
extern const char* const Operator_Words[18];
extern const char* const Directive_Words[18];

// Shared one-entry blocks.
extern CodeEntry Return_Block[1], Break_Block[1], Continue_Block[1];

// ---------------------------------------------------------------- executor

constexpr int LOCALS_SIZE = 200;
extern Object Locals[LOCALS_SIZE];    // the locals of every active call, from slot 1 up
constexpr int MAX_CALL_DEPTH = 1000;

int execute_block(CodeEntry* block);
int call_intrinsic(NameEntry* e);
void assign(int code, CodeEntry* target);
int binary_operation(int op);
int unary_operation(int op);
void release_code(CodeEntry* block);   // frees a block and everything it owns
void release_entries(CodeEntry* block);   // frees what the entries own, not the array
void release_function_body(NameEntry* e);
void register_standard_types();
void print_traceback(NameEntry* fn, Object* locals, int nlocals);
void trace_out(const char* text);

// An integer that has been assigned (a fast path may use its value).
inline bool is_set_integer(const Object* o) { return o->data_type == INT_TYPE && o->main_type != UNSET_OBJECT; }

// Pops an integer without a call in the common case.
inline bool pop_int_fast(int* v) {
    if (Stack_Pointer > Stack && Stack_Pointer[-1].data_type == INT_TYPE) {
        *v = (--Stack_Pointer)->value.i;
        return true;
    }
    return pop_integer(v) == 0;
}

// ---------------------------------------------------------------- names

// Lookup for byte-compiled script names: locals and globals only.
NameEntry* find_script_name(const char* name);
NameEntry* lookup_locals(const char* name);

// ---------------------------------------------------------------- compiler

void compile_token(const char* token);
void compile_postfix_line(const char* line);
void declare_variable(const char* name);
constexpr int MAX_LOCALS = 50;
void byte_compile_token(const char* token);

// ---------------------------------------------------------------- tokenizer

struct PrepState {
    int this_level;
    int exec_level;
    int prev_exec_level;
    char prep_char;
    char comment_char;
};

enum TokenKind {
    T_END, T_OPERAND, T_OPERATOR, T_ASSIGN, T_LPAREN, T_RPAREN, T_COMMA, T_SEMI,
    T_LBRACKET, T_RBRACKET, T_LBRACE, T_RBRACE, T_PLUS_ASSIGN, T_MINUS_ASSIGN,
    T_KEYWORD, T_POSTFIX_LINE, T_CASE_COLON
};
enum Keyword {
    K_NOTIF = 1, K_IF, K_ELSE, K_WHILE, K_FOREVER, K_CFOR, K_LOOP, K_SWITCH, K_DEFINE,
    K_VARIABLE, K_FOR, K_ERROR_BLOCK, K_DO, K_RETURN, K_EXIT_BLOCK, K_USER_BLOCK0,
    K_USER_BLOCK4 = K_USER_BLOCK0 + 4, K_ORELSE, K_ANDELSE, K_CASE, K_GLOBAL_VARIABLE
};

int prep_line_ok(const char* line, PrepState* st);
int prep_defined(const char* rest, char comment);
int prep_env_test(const char* rest, char comment);
int extract_token(const char** cursor, char* buf, int keep_escapes);
void get_token();
void unget_token(const char* text, int kind);
void clear_push_back();


// ---------------------------------------------------------------- the interpreter's state

// A token read ahead and given back to the tokenizer.
struct PushedToken {
    char text[256];
    int kind;   // TokenKind
    int code;   // operator code or keyword number
};

// The tokenizer's place in the running load. A load saves it by value and
// puts it back when it ends, however it ends, so loads nest.
struct LexState {
    LoadContext* load_ctx;     // the running load; null outside every load
    PrepState* prep;           // its preprocessor state
    const char* line_start;    // the current line (null: none read yet)
    const char* line_cursor;   // next character to tokenize
    char* token;               // current token text (load_ctx->token)
    int token_kind;            // TokenKind of the current token
    int token_code;            // operator code or keyword number
    int keep_escapes;          // strings keep their backslash escapes (byte-compiling)
    PushedToken push_back[3];  // tokens given back, read again first
    int push_back_count;       // 0..3
};

// The executor's run state. A script call puts back the frame pointer, the
// exit block, the user blocks and the depth when it ends, and a block its
// active count, however they end (a recovery jump passes through them).
struct RunState {
    Object* frame_pointer = Locals;   // the running function's local slot 0; Locals at the top level
    int return_flag, break_flag, continue_flag;   // set by return, break, continue
    int leave_flag;                   // set with each of them: the enclosing blocks stop
    CodeEntry* exit_block;            // EXIT_BLOCK of the running function, or null
    CodeEntry** user_blocks = top_user_blocks;   // the running function's five USER_BLOCKs
    CodeEntry* top_user_blocks[5];    // the user blocks of the top level
    int call_depth;                   // script calls and loads running, at most MAX_CALL_DEPTH
    int active_blocks;                // execute_block calls running; bodies released
                                      // meanwhile wait in the graveyard until it is 0
    int error_block_count;            // ERROR_BLOCKs handling an error now
    char trace_name[32];              // the function named by qwel_trace_function
    int trace_depth;                  // 0 not tracing; else 1 + the traced calls open
};

constexpr int TOP_SIZE = 10;          // entries of one top-level statement
constexpr int MAX_BLOCK_DEPTH = 31;   // nested blocks in one statement or body

// A block being compiled.
struct BlockFrame {
    CodeEntry* start;   // its entries (top_buffer, or malloc'd)
    int capacity;       // entries allocated
    int pos;            // next entry to write
};

// The postfix compiler's state.
struct CompileState {
    void (*token_sink)(const char* token) = compile_token;   // or the byte-compile writer
    int defining;                  // 0, 1 inside a definition, -1 name expected
    int block_depth;               // open blocks: entries of block_stack in use
    NameEntry* local_names;        // locals of the definition (MAX_LOCALS slots), or null
    int local_count;               // entries of local_names in use
    CodeEntry top_buffer[TOP_SIZE + 2];   // a top-level statement, run when complete
    int top_count;                 // entries of top_buffer in use
    BlockFrame block_stack[MAX_BLOCK_DEPTH];   // the blocks around cur
    CodeEntry* function_buffer;    // the body being defined, or null
    BlockFrame cur;                // where entries are written now
    bool after_block;              // the last token closed a block
    bool declaring;                // between "[" and "]"
    CodeEntry* graveyard[64];      // bodies released while blocks run
    int graveyard_count;           // entries of graveyard in use
};

// The parser's state.
struct ParseState {
    char name_stack[100][32 + 224];   // pending names, each room for any token
    int name_count;                   // entries of name_stack in use
    bool statement_start;             // the next token begins a statement
    int parse_depth;                  // nesting of expressions, bounded against hostile input
    // Array index lists are parsed into a capture and emitted after the value
    // (for aput) or before the array name (for aget); captures nest.
    std::vector<std::vector<std::string>> captures;
};

// The byte-compile writer's state (byte compilations do not nest).
struct ByteCompileState {
    FILE* out;        // the ".qwc" file being written, or null
    int count;        // bytes on the current output line
    int plain;        // names are written unencoded
    bool declaring;   // between "[" and "]": names written as they are
};

// The name tables' own state (the tables themselves are in qwel.h).
struct NameState {
    int current_hash;                 // hash of the last name hashed
    int16_t global_first_index[256];  // first global slot per hash; slot 0: the latest new hash
    bool tables_started;              // global_first_index is set up
    char defined_names[10][16];       // #ifdef names: length byte, name (at most 14), NUL
};

// Everything the interpreter keeps between calls, but the value stack, the
// name tables, the error code and the hooks, which the application reaches
// through qwel.h.
struct Interpreter {
    RunState run;
    LexState lex;
    CompileState comp;
    ParseState parse;
    ByteCompileState bc;
    NameState names;
};
extern Interpreter Q;

// ---------------------------------------------------------------- parser

void parse_statement();
void parse_error(const char* message, int flag);
void clear_name_stack();

}  // namespace qwel

namespace qwel {
void clear_error();                // _clear_error
void trace_function(const char* name);
void reset_executor_state();
void init_compiler();
void release_graveyard();
}  // namespace qwel

#include <string>
namespace qwel {
std::string dump_code(const CodeEntry* block);   // compiled code as text (tests)
}  // namespace qwel
