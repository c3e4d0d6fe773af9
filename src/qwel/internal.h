// qwel/internal.h -- records and globals shared by the interpreter's own
// units (tokenizer, parser, compiler, executor, loader). Not for the editor.
#pragma once
#include "qwel/qwel.h"

#include <cstdio>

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
    C_LIT_TO_LOCAL = 43       // integer literal a, then assignment sub_type to local b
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
extern Object Locals[LOCALS_SIZE];
extern Object* Frame_Pointer;
extern int Return_Flag, Break_Flag, Continue_Flag, Leave_Flag;
extern CodeEntry* Exit_Block;
extern CodeEntry** User_Blocks;        // five slots of the running function
extern CodeEntry* Top_User_Blocks[5];
extern int Call_Depth;                 // nesting of calls and loads (bounded)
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

extern int Current_Hash;
extern int16_t Global_First_Index[256];
// Lookup for byte-compiled script names: locals and globals only.
NameEntry* find_script_name(const char* name);
NameEntry* lookup_locals(const char* name);

// ---------------------------------------------------------------- compiler

extern void (*Token_Sink)(const char* token);
void compile_token(const char* token);
void compile_postfix_line(const char* line);
void declare_variable(const char* name);
extern int Defining;                   // 0, 1 inside a definition, -1 name expected
extern int Block_Depth;
extern NameEntry* Local_Names;         // local name table while defining (50 slots)
extern int Local_Count;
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

// Parser globals (saved and restored around every load).
extern LoadContext* Load_Ctx;
extern PrepState* Prep;
extern const char* Line_Start;         // current line (null: none yet)
extern const char* Line_Cursor;        // next character to tokenize
extern char* Token;                    // current token text (Load_Ctx->token)
extern int Token_Kind;
extern int Token_Code;                 // operator code or keyword number
extern int Keep_Escapes;               // strings keep backslash escapes (byte-compiling)

// ---------------------------------------------------------------- parser

void parse_statement();
void parse_error(const char* message, int flag);
void clear_name_stack();

}  // namespace qwel

namespace qwel {
void* save_lex_state();            // malloc'd snapshot of the parser globals (null on failure)
void restore_lex_state(void* s);   // restores and frees it
void clear_error();                // _clear_error
void trace_function(const char* name);
void reset_executor_state();
void init_compiler();
void release_graveyard();
extern int Active_Blocks;
}  // namespace qwel

#include <string>
namespace qwel {
std::string dump_code(const CodeEntry* block);   // compiled code as text (tests)
}  // namespace qwel
