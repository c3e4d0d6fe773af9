// qwel/compiler.cpp -- the postfix compiler: one postfix token at a time
// becomes a CodeEntry; blocks nest, function definitions collect their body,
// and outside both every entry runs the moment it is compiled.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace qwel {


// ---------------------------------------------------------------- word tables

const char* const Operator_Words[18] = {"+",  "-",   "*",   "/", "<",   "<=",  "==",  ">",   ">=",
                                        "!=", "and", "or", "mod", "&", "shl", "shr", "xor", "|"};
// Parallel to Operator_Words by index. A negative code marks a general binary operator, compiled
// as C_BINARY with sub_type -code; a positive code is compiled as C_INT_BINARY with the code
// itself. For example, "<" sits at index 4, giving -9, so it becomes C_BINARY with sub_type 9.
static const int Operator_Codes[18] = {-1, -2, -3, -4, -9, -10, -5, -7, -8,
                                       -6, 18, 17, 16, 19, 22, 23, 21, 20};

// Returns 0 when w is not an operator word. No operator has code 0, so callers can test the result
// directly as a condition.
int operator_code(const char* w) {
    for (int i = 0; i < 18; i++)
        if (strcmp(w, Operator_Words[i]) == 0) return Operator_Codes[i];
    return 0;
}

// Parallel to Directive_Codes by index. "do_while" is checked separately in directive_code and
// dump_code.
const char* const Directive_Words[18] = {
    "ERROR_BLOCK", "EXIT_BLOCK", "USER_BLOCK0", "USER_BLOCK1", "USER_BLOCK2", "USER_BLOCK3",
    "USER_BLOCK4", "andelse",    "orelse",      "switch",      "if",          "!if",
    "else",        "loop",       "while",       "_for",        "forever",     "for"};
// USER_BLOCK0 through USER_BLOCK4 map to the plain codes 3 through 7. The block entry keeps the
// code in its sub_type.
static const int Directive_Codes[18] = {D_ERROR_BLOCK, D_EXIT_BLOCK, 3, 4, 5, 6, 7, D_ANDELSE,
                                        D_ORELSE, D_SWITCH, D_IF, D_NOTIF, D_ELSE, D_LOOP,
                                        D_WHILE, D_CFOR, D_FOREVER, D_FOR};

// Returns the code stored in a block entry's sub_type once the block is closed, or 0 when w is no
// directive word.
int directive_code(const char* w) {
    if (strcmp(w, "do_while") == 0) return D_DO_WHILE;
    for (int i = 0; i < 18; i++)
        if (strcmp(w, Directive_Words[i]) == 0) return Directive_Codes[i];
    return 0;
}

// "abs" through "chs" map to OP_ABS+0 through OP_ABS+4 in table order. "not" and "~" have their
// own codes. Codes at or above OP_NOT compile as C_INT_UNARY in compile_plain. Returns 0 for any
// other word.
int unary_code(const char* w) {
    static const char* const words[] = {"abs", "sign", "sqr", "mul2", "chs"};
    for (int i = 0; i < 5; i++)
        if (strcmp(w, words[i]) == 0) return OP_ABS + i;
    if (strcmp(w, "not") == 0) return OP_NOT;
    if (strcmp(w, "~") == 0) return OP_BNOT;
    return 0;
}

// One-entry blocks shared by every block or body that consists of a lone return, break or
// continue. They have no C_END entry, so code that walks entries must recognise them first, as
// is_shared and dump_code do.
CodeEntry Return_Block[1] = {{C_RETURN, 0, {0}}};
CodeEntry Break_Block[1] = {{C_BREAK, 0, {0}}};
CodeEntry Continue_Block[1] = {{C_CONTINUE, 0, {0}}};

// Shared blocks are never freed; release_code, release_function_body and restart_interpreter skip
// them through this check.
static bool is_shared(CodeEntry* b) {
    return b == Return_Block || b == Break_Block || b == Continue_Block;
}

// ---------------------------------------------------------------- state

static bool at_top() { return Q.comp.block_depth == 0 && Q.comp.defining == 0; }

// While a function is being defined, the write target stays in the function body. Otherwise the
// target points at the fixed top buffer, and writing resumes after the top_count entries still
// pending there.
static void reset_target() {
    if (Q.comp.defining) return;
    Q.comp.cur.start = Q.comp.top_buffer;
    Q.comp.cur.capacity = TOP_SIZE;
    Q.comp.cur.pos = Q.comp.top_count;
}

// Grows the current block so that one entry and the terminator fit.
static bool make_room() {
    // The target is set up lazily on the first token.
    if (!Q.comp.cur.start) reset_target();
    // The top buffer never grows. Its entries are run as soon as each one is emitted, so more than
    // 8 pending entries is treated as an overflow.
    if (Q.comp.cur.start == Q.comp.top_buffer) {
        if (Q.comp.top_count > 8) { qwel_error("Interpret stack overflow."); return false; }
        return true;
    }
    // Room is needed at pos for the new entry and at pos+1 for the C_END that write_entry appends.
    if (Q.comp.cur.pos + 1 < Q.comp.cur.capacity) return true;
    // For example, a capacity of 5 grows to 12, and 12 grows to 26.
    int cap = Q.comp.cur.capacity * 2 + 2;
    CodeEntry* p = (CodeEntry*)realloc(Q.comp.cur.start, (size_t)cap * sizeof(CodeEntry));
    if (!p) { Error_Code = MALLOC_ERROR; return false; }
    // The new tail is zeroed so that unused slots hold no stale pointers.
    memset(p + Q.comp.cur.capacity, 0, (size_t)(cap - Q.comp.cur.capacity) * sizeof(CodeEntry));
    // realloc may move the block. When the grown block is the function body itself (no nested
    // block open), function_buffer must follow it, because fuse_last and define_function compare
    // against that pointer.
    if (Q.comp.defining && Q.comp.block_depth == 0) Q.comp.function_buffer = p;
    Q.comp.cur.start = p;
    Q.comp.cur.capacity = cap;
    return true;
}

// ---------------------------------------------------------------- releasing


void release_entries(CodeEntry* b) {
    // Frees what each entry owns (nested blocks, owned strings, boxed float and string literals)
    // up to C_END, but not the array b itself. Integer literals and name references own nothing.
    for (CodeEntry* e = b; e->main_type != C_END; e++) {
        switch (e->main_type) {
        case C_BLOCK: release_code(e->value.block); break;
        case C_OWNED_STRING: free(e->value.s); break;
        case C_LITERAL:
            if (e->sub_type == FLOAT_TYPE) free(e->value.f);
            else if (e->sub_type == STRING_TYPE) free(e->value.s);
            break;
        default: break;
        }
    }
}

// Null and shared blocks are ignored. Anything else is released entry by entry and then freed.
void release_code(CodeEntry* b) {
    if (!b || is_shared(b)) return;
    release_entries(b);
    free(b);
}

// A body that may still be running is released once nothing runs.
void release_function_body(NameEntry* e) {
    // While any block is executing (active_blocks nonzero), the body may be the code currently
    // running. In that case it is parked in the graveyard, to be freed by release_graveyard.
    CodeEntry* b = (CodeEntry*)e->address;
    if (!b || is_shared(b)) return;
    if (Q.run.active_blocks == 0) { release_code(b); return; }
    // When the graveyard already holds 64 bodies, this body is kept and never freed.
    if (Q.comp.graveyard_count == 64) return;   // rare: keep it rather than risk a dangling body
    Q.comp.graveyard[Q.comp.graveyard_count++] = b;
}

// Frees the parked bodies in reverse order of parking.
void release_graveyard() {
    while (Q.comp.graveyard_count) release_code(Q.comp.graveyard[--Q.comp.graveyard_count]);
}

// Clears references the running code keeps to a block about to be freed.
static void forget_blocks(CodeEntry* run) {
    // A top-level batch may have registered one of its own nested blocks as a user block or as the
    // exit block while it ran. Those references are cleared before release_entries frees the
    // block. Only the direct children of the batch are checked.
    for (CodeEntry* e = run; e->main_type != C_END; e++) {
        if (e->main_type != C_BLOCK) continue;
        CodeEntry* b = e->value.block;
        for (int i = 0; i < 5; i++) {
            if (Q.run.user_blocks[i] == b) Q.run.user_blocks[i] = nullptr;
            if (Q.run.top_user_blocks[i] == b) Q.run.top_user_blocks[i] = nullptr;
        }
        if (Q.run.exit_block == b) Q.run.exit_block = nullptr;
    }
}

// ---------------------------------------------------------------- emitting

static void run_top_level() {
    // The pending entries are copied and the top buffer is emptied before execute_block. The batch
    // then runs from the copy, so entries written to the top buffer during execution cannot
    // overwrite the ones running.
    CodeEntry run[TOP_SIZE + 2];
    memcpy(run, Q.comp.top_buffer, (size_t)Q.comp.top_count * sizeof(CodeEntry));
    run[Q.comp.top_count].main_type = C_END;
    Q.comp.top_count = 0;
    Q.comp.cur.pos = 0;
    execute_block(run);
    forget_blocks(run);
    release_entries(run);
    // Execution may leave a definition or block open. The target goes back to the top buffer only
    // when neither is open.
    if (at_top()) reset_target();
}

// Appends one entry at pos and terminates the block right after it; make_room has already ensured
// both slots exist. When writing to the top buffer, top_count is kept equal to pos.
static void write_entry(int main_type, int sub_type, void* p) {
    CodeEntry* e = Q.comp.cur.start + Q.comp.cur.pos++;
    e->main_type = (uint8_t)main_type;
    e->sub_type = (uint8_t)sub_type;
    e->value.p = p;
    Q.comp.cur.start[Q.comp.cur.pos].main_type = C_END;
    if (Q.comp.cur.start == Q.comp.top_buffer) Q.comp.top_count = Q.comp.cur.pos;
}

// The entry is written with a null pointer, and then its value union is overwritten as an integer.
static void write_int_entry(int main_type, int sub_type, int32_t v) {
    write_entry(main_type, sub_type, nullptr);
    Q.comp.cur.start[Q.comp.cur.pos - 1].value.i = v;
}

// Inside blocks and bodies, a binary operator on a local and an integer
// literal or a second local, and an assignment of a local or an integer
// literal to a local, become one fused entry.
static void fuse_last() {
    // Top-level entries run one at a time, so there is never anything to fuse there.
    if (Q.comp.cur.start == Q.comp.top_buffer || Q.comp.cur.pos < 1) return;
    CodeEntry* last = Q.comp.cur.start + Q.comp.cur.pos - 1;
    CodeEntry* p1 = Q.comp.cur.pos >= 2 ? last - 1 : nullptr;
    auto plain_local = [](CodeEntry* e) { return e->main_type == C_LOCAL && !(e->sub_type & TAKE_VALUE); };
    auto int_literal = [](CodeEntry* e) { return e->main_type == C_LITERAL && e->sub_type == INT_TYPE; };
    CodeEntry fused;
    int drop;
    // Applies only directly in the function body, not in nested blocks. Either the body's first
    // entry is a local set, or the body is a C_TAKE_ARGS followed by a set of the local one below
    // the last taken. For example, "=$2 =$1 =$0" turns into a single C_TAKE_ARGS with a=2 and b=3.
    if (Q.comp.cur.start == Q.comp.function_buffer && last->main_type == C_ASSIGN && last->sub_type == SET_LOCAL &&
        (!p1 || (p1->main_type == C_TAKE_ARGS && Q.comp.cur.pos == 2 &&
                 last->value.i == p1->value.pair.a - p1->value.pair.b))) {
        // The parameters taking the arguments, at the head of a body: one
        // entry, so that a call can move the arguments without running them.
        if (p1) {
            p1->value.pair.b++;
            drop = 1;
            fused = *p1;
        } else {
            fused.main_type = C_TAKE_ARGS;
            fused.sub_type = 0;
            fused.value.pair.a = last->value.i;
            fused.value.pair.b = 1;
            drop = 0;
        }
    } else if (last->main_type == C_BINARY && Q.comp.cur.pos >= 3 && plain_local(p1 - 1) &&
        (int_literal(p1) || plain_local(p1))) {
        fused.main_type = int_literal(p1) ? C_LOCAL_LIT_OP : C_LOCAL_LOCAL_OP;
        fused.sub_type = last->sub_type;
        fused.value.pair.a = (p1 - 1)->value.i;
        fused.value.pair.b = p1->value.i;
        drop = 2;
    } else if (p1 && last->main_type == C_ASSIGN && last->sub_type >= SET_LOCAL && last->sub_type <= SUB_LOCAL &&
               (plain_local(p1) || int_literal(p1))) {
        fused.main_type = plain_local(p1) ? C_LOCAL_TO_LOCAL : C_LIT_TO_LOCAL;
        fused.sub_type = last->sub_type;
        fused.value.pair.a = p1->value.i;
        fused.value.pair.b = last->value.i;
        drop = 1;
    } else if (last->main_type == C_ASSIGN && (last->sub_type == INC_LOCAL || last->sub_type == DEC_LOCAL)) {
        // x++ and x-- on a local: the same as x += 1 and x -= 1
        fused.main_type = C_LIT_TO_LOCAL;
        fused.sub_type = last->sub_type == INC_LOCAL ? ADD_LOCAL : SUB_LOCAL;
        fused.value.pair.a = 1;
        fused.value.pair.b = last->value.i;
        drop = 0;
    } else {
        return;
    }
    // The dropped entries come off the end, the last remaining slot takes the fused entry, and the
    // block is terminated again.
    Q.comp.cur.pos -= drop;
    Q.comp.cur.start[Q.comp.cur.pos - 1] = fused;
    Q.comp.cur.start[Q.comp.cur.pos].main_type = C_END;
}

// After an entry was written: at the top level it runs now.
static void emitted() {
    // Writing into the top buffer means the entry is complete at top level, so it runs
    // immediately; elsewhere it is only a fusion candidate.
    if (Q.comp.cur.start == Q.comp.top_buffer) run_top_level();
    else fuse_last();
}

// Marks the push of the first argument of `strcat` as a move when the result
// is stored straight back into the same variable (x = strcat(x, ...)), so the
// string is extended in place instead of copied on every round.
static void mark_append_in_place(int code, void* target) {
    // Needs at least the call and the two entries before it. The walk goes backwards from the call
    // and keeps need as the net count of values pushed between e and the call.
    if (Q.comp.cur.pos < 3) return;
    CodeEntry* call = Q.comp.cur.start + Q.comp.cur.pos - 1;
    if (call->main_type != C_INTRINSIC || strcmp(call->value.n->name, "strcat") != 0) return;
    // For a local, target holds the local's index cast to a pointer. For a global, it holds the
    // NameEntry.
    bool local = code == SET_LOCAL;
    int need = 0;
    for (CodeEntry* e = call - 1; e >= Q.comp.cur.start; e--) {
        bool pushes_target = local ? (e->main_type == C_LOCAL && e->value.i == (int32_t)(intptr_t)target)
                                   : (e->main_type == C_GLOBAL && e->value.n == target);
        // Each load pushes one value. A binary operator pops two and pushes one, and a unary
        // leaves the count unchanged. Any other entry type ends the search without marking
        // anything.
        switch (e->main_type) {
        case C_LITERAL: case C_OWNED_STRING: case C_LOCAL: case C_GLOBAL:
        case C_RW_VARIABLE: case C_RO_VARIABLE:
            need++;
            break;
        case C_INT_BINARY: case C_BINARY: need--; break;
        case C_LOCAL_LIT_OP: case C_LOCAL_LOCAL_OP:
            // A fused operation that reads the target local means the value is still needed
            // elsewhere, so nothing is marked.
            if (local && (e->value.pair.a == (int32_t)(intptr_t)target ||
                          (e->main_type == C_LOCAL_LOCAL_OP && e->value.pair.b == (int32_t)(intptr_t)target)))
                return;
            need++;
            break;
        case C_UNARY: case C_INT_UNARY: break;
        case C_INTRINSIC: {
            // The intrinsic's sub_type packs its argument count in the high nibble and its return
            // type in the low nibble. Walking backwards, the intrinsic contributes (1 if it
            // returns a value) minus its arguments.
            int n = e->sub_type >> 4, r = e->sub_type & 15;
            if (n == 0) return;
            need += (r != VOID_TYPE) - n;
            break;
        }
        default: return;
        }
        // need reaching 2 means e pushed strcat's first argument. In "x "abc" strcat =x", the
        // literal makes need 1 and x makes it 2, so that push of x is marked TAKE_VALUE.
        if (need == 2) {
            if (pushes_target) e->sub_type |= TAKE_VALUE;
            return;
        }
        // Once the target is read anywhere before reaching the first argument, as in "x x strcat
        // =x", the walk stops and no move is marked.
        if (pushes_target) return;
    }
}

// ---------------------------------------------------------------- blocks

static void open_block() {
    // The limit is one below MAX_BLOCK_DEPTH because the enclosing target is saved into
    // block_stack at the current depth.
    if (Q.comp.block_depth >= MAX_BLOCK_DEPTH - 1) {
        qwel_error("Block Nesting too deep.");
        Error_Code = UNKNOWN_ERROR;
        return;
    }
    // A new block starts with room for 5 entries and grows through make_room.
    CodeEntry* b = (CodeEntry*)calloc(5, sizeof(CodeEntry));
    if (!b) { Error_Code = MALLOC_ERROR; return; }
    // The enclosing target is saved and restored by close_block, or unwound by
    // restart_interpreter.
    Q.comp.block_stack[Q.comp.block_depth++] = Q.comp.cur;
    Q.comp.cur.start = b;
    Q.comp.cur.capacity = 5;
    Q.comp.cur.pos = 0;
}

// The closed block is written into its parent as a C_BLOCK with sub_type 0. It is not emitted yet:
// after_block makes the next token go to the directive step, which sets the sub_type and then
// emits the entry.
static void close_block() {
    CodeEntry* b = Q.comp.cur.start;
    b[Q.comp.cur.pos].main_type = C_END;
    // A block holding only return, break or continue is swapped for the matching shared block,
    // which saves an allocation per such block.
    if (Q.comp.cur.pos == 1 && (b[0].main_type == C_RETURN || b[0].main_type == C_BREAK ||
                         b[0].main_type == C_CONTINUE)) {
        CodeEntry* shared = b[0].main_type == C_RETURN ? Return_Block
                            : b[0].main_type == C_BREAK ? Break_Block : Continue_Block;
        free(b);
        b = shared;
    }
    Q.comp.cur = Q.comp.block_stack[--Q.comp.block_depth];
    // When the parent has no room, the finished block is released (shared blocks stay) and is not
    // written.
    if (!make_room()) { release_code(b); return; }
    write_entry(C_BLOCK, 0, b);
    Q.comp.after_block = true;
}

// ---------------------------------------------------------------- definitions

void declare_variable(const char* name) {
    // Outside a definition, the name becomes a global. Inside one, it becomes the next local. The
    // local's index, in order of declaration, is stored as its address and later compiled into
    // C_LOCAL entries.
    if (!check_name(name)) return;
    if (!Q.comp.defining) { add_global_variable(name); return; }
    if (!Q.comp.local_names) {
        // The table of locals is allocated on the first declaration in a definition and freed when
        // the definition ends or is abandoned.
        Q.comp.local_names = (NameEntry*)calloc(MAX_LOCALS, sizeof(NameEntry));
        if (!Q.comp.local_names) { qwel_error("Qwel: calloc error."); return; }
        Q.comp.local_count = 0;
    }
    if (Q.comp.local_count >= MAX_LOCALS) { qwel_error("Too many local variables."); return; }
    NameEntry* e = Q.comp.local_names + Q.comp.local_count;
    // Names longer than the name field are cut to fit.
    snprintf(e->name, sizeof e->name, "%s", name);
    // A hash of 0 is treated as undefined by lookup_defined and compile_reference.
    e->hash = (uint8_t)hash_name(name);
    e->kind = LOCAL_KIND;
    e->address = (void*)(intptr_t)Q.comp.local_count;
    Q.comp.local_count++;
}

static void free_locals_table() {
    free(Q.comp.local_names);
    Q.comp.local_names = nullptr;
    Q.comp.local_count = 0;
}

// "(" starts a body with room for 3 entries. Definitions cannot nest and cannot start inside a
// block. The full form is "( [ locals ] body ) name": ")" sets defining to -1, and the next plain
// token is taken as the name.
static void begin_definition() {
    if (Q.comp.defining || Q.comp.block_depth) { qwel_error("Function nesting illegal."); return; }
    Q.comp.function_buffer = (CodeEntry*)calloc(3, sizeof(CodeEntry));
    if (!Q.comp.function_buffer) { qwel_error("Calloc error defining function."); return; }
    Q.comp.defining = 1;
    Q.comp.cur.start = Q.comp.function_buffer;
    Q.comp.cur.capacity = 3;
    Q.comp.cur.pos = 0;
}

// A body that is only "return" becomes the shared Return_Block.
static void define_function(const char* name) {
    CodeEntry* body = Q.comp.function_buffer;
    body[Q.comp.cur.pos].main_type = C_END;
    if (Q.comp.cur.pos == 1 && body[0].main_type == C_RETURN) {
        free(body);
        body = Return_Block;
    }
    // The body stays in function_buffer, with defining still set, until add_name succeeds. If
    // add_name fails, restart_interpreter still finds the body there and releases it. add_name is
    // also given the number of locals declared.
    Q.comp.function_buffer = body;
    if (!add_name(name, body, FUNCTION_KIND, Q.comp.local_count)) return;
    Q.comp.function_buffer = nullptr;
    free_locals_table();
    Q.comp.defining = 0;
    // With defining cleared, the target returns to the top buffer.
    reset_target();
}

// ---------------------------------------------------------------- names

// The entry for a defined name, or null (reported as undefined).
static NameEntry* lookup_defined(const char* name) {
    // Entries with a zero hash count as undefined. The name itself becomes the error text.
    NameEntry* e = find_name(name);
    if (e && e->hash) return e;
    Error_Code = UNDEFINED_NAME;
    qwel_error(name);
    return nullptr;
}

// Locals compile by index. For other kinds, the NameEntry's kind is used directly as the entry's
// main_type and its arg_type as the sub_type, with a pointer to the entry as the value.
static void compile_name_entry(NameEntry* e) {
    if (e->kind == LOCAL_KIND) write_int_entry(C_LOCAL, 0, (int32_t)(intptr_t)e->address);
    else write_entry(e->kind, e->arg_type, e);
    emitted();
}

// Returns false when tok is not an assignment form, so the caller can try it as a name. A bare "="
// has an empty name and also returns false. For example, "+=count" gives op A_ADD and name
// "count".
static bool compile_assignment(const char* tok) {
    int op;
    const char* name;
    if (tok[0] == '=') { op = A_SET; name = tok + 1; }
    else if (tok[0] == '+' && tok[1] == '=') { op = A_ADD; name = tok + 2; }
    else if (tok[0] == '-' && tok[1] == '=') { op = A_SUB; name = tok + 2; }
    else if (tok[0] == '+' && tok[1] == '+') { op = A_INC; name = tok + 2; }
    else if (tok[0] == '-' && tok[1] == '-') { op = A_DEC; name = tok + 2; }
    else return false;
    if (!*name) return false;
    NameEntry* e = lookup_defined(name);
    if (!e) return true;
    int code;
    void* target = e;
    switch (e->kind) {
    case RO_VARIABLE_KIND:
        Error_Code = READ_ONLY_ERROR;
        return true;
    case RW_VARIABLE_KIND:
        if (e->arg_type == STRING_TYPE) { Error_Code = READ_ONLY_ERROR; return true; }
        // The code is the kind's ASSIGN_ base plus op. dump_code relies on ASSIGN_LOCAL <
        // ASSIGN_GLOBAL < ASSIGN_INTRINSIC to tell the ranges apart.
        code = ASSIGN_INTRINSIC + op;
        break;
    case GLOBAL_KIND: code = ASSIGN_GLOBAL + op; break;
    case LOCAL_KIND:
        code = ASSIGN_LOCAL + op;
        target = e->address;
        break;
    // Assigning to a function or any other kind without a variable value is reported as a
    // duplicate definition.
    default:
        Error_Code = DUPLICATE_DEFINITION;
        qwel_error(name);
        return true;
    }
    // The strcat move is only considered for a plain "=" inside a block or body.
    if (op == 0 && Q.comp.cur.start != Q.comp.top_buffer) mark_append_in_place(code, target);
    write_entry(C_ASSIGN, code, target);
    emitted();
    return true;
}

static void compile_plain_name(const char* tok) {
    if (strcmp(tok, "EXECUTE_ERROR_BLOCK") == 0) {
        write_entry(C_EXEC_ERROR_BLOCK, 0, nullptr);
        emitted();
        return;
    }
    // Accepts exactly "X_USER_BLOCK0" through "X_USER_BLOCK4", 13 characters long.
    if (strncmp(tok, "X_USER_BLOCK", 12) == 0 && tok[12] >= '0' && tok[12] <= '4' && !tok[13]) {
        write_entry(C_X_USER_BLOCK0 + tok[12] - '0', 0, nullptr);
        emitted();
        return;
    }
    // "&name" compiles a reference: an index for a local, the NameEntry for anything else.
    if (tok[0] == '&') {
        NameEntry* e = lookup_defined(tok + 1);
        if (!e) return;
        if (e->kind == LOCAL_KIND) write_int_entry(C_LOCAL_REF, 0, (int32_t)(intptr_t)e->address);
        else write_entry(C_NAME_REF, 0, e);
        emitted();
        return;
    }
    NameEntry* e = lookup_defined(tok);
    if (e) compile_name_entry(e);
}

// Steps after the directive compiler: declarations, the function name,
// literals, blocks, definitions, operators, numbers, assignments, names.
static void compile_plain(const char* tok) {
    // Between "[" and "]", every token is a name to declare.
    if (Q.comp.declaring) {
        if (strcmp(tok, "]") == 0) Q.comp.declaring = false;
        else declare_variable(tok);
        return;
    }
    if (Q.comp.defining == -1) { define_function(tok); return; }
    // A leading quote starts a string. A trailing quote, if present, is dropped: for tok
    // "\"abc\"", n starts at 4, tok[4] is the quote, so n becomes 3.
    if (tok[0] == '"') {
        size_t n = strlen(tok + 1);
        if (n && tok[n] == '"') n--;
        // At top level, the string is pushed immediately and no entry is written.
        if (at_top()) { push_nstring(tok + 1, n); return; }
        char* s = make_nstring(tok + 1, n);
        if (!s) return;
        write_entry(Q.comp.defining ? C_LITERAL : C_OWNED_STRING, STRING_TYPE, s);
        emitted();
        return;
    }
    // ":" is written without emitted(), so it is never fused. It is only accepted inside a block,
    // so it never sits in the top buffer.
    if (tok[0] == ':' && !tok[1] && Q.comp.block_depth) { write_entry(C_COLON, 0, nullptr); return; }
    // ")" ends a body only while collecting it (defining == 1). Inside a block it is an error.
    if (tok[0] == ')' && !tok[1] && Q.comp.defining == 1) {
        if (Q.comp.block_depth) qwel_error("Function nesting illegal.");
        else Q.comp.defining = -1;
        return;
    }
    if (tok[0] == '}' && !tok[1] && Q.comp.block_depth) { close_block(); return; }
    if (tok[0] == '(' && !tok[1]) { begin_definition(); return; }
    if (tok[0] == '[' && !tok[1]) { Q.comp.declaring = true; return; }
    if (int c = operator_code(tok)) {
        if (c < 0) write_entry(C_BINARY, -c, nullptr);
        else write_entry(C_INT_BINARY, c, nullptr);
        emitted();
        return;
    }
    if (int u = unary_code(tok)) {
        write_entry(u >= OP_NOT ? C_INT_UNARY : C_UNARY, u, nullptr);
        emitted();
        return;
    }
    // The first-byte test covers digits and signs such as '-' and '.'. qwel_guess_type decides
    // whether the token is a number; anything else falls through to the assignment and name steps.
    if ((unsigned char)tok[0] <= '9') {
        int type = qwel_guess_type(tok);
        if (type == INT_TYPE) {
            int v = parse_integer(tok);
            // When parse_integer sets Error_Code, compile_token restarts the compiler.
            if (Error_Code) return;
            if (at_top()) { push_integer(v); return; }
            write_int_entry(C_LITERAL, INT_TYPE, v);
            emitted();
            return;
        }
        if (type == FLOAT_TYPE) {
            double f = strtod(tok, nullptr);
            if (at_top()) { push_float(f); return; }
            // Floats are boxed on the heap because an entry's value holds a pointer.
            // release_entries frees the box.
            double* p = (double*)malloc(sizeof(double));
            if (!p) { Error_Code = MALLOC_ERROR; return; }
            *p = f;
            write_entry(C_LITERAL, FLOAT_TYPE, p);
            emitted();
            return;
        }
    }
    // Only tokens whose first byte is at or below '=' can be assignments, which covers the '=',
    // '+' and '-' forms.
    if ((unsigned char)tok[0] <= '=' && compile_assignment(tok)) return;
    compile_plain_name(tok);
}

// ---------------------------------------------------------------- directives

// Handles the words the directive compiler owns; true when the token is done.
static bool compile_directive(const char* tok) {
    // Right after a block, the token must be a directive word. Its code goes into the block
    // entry's sub_type and the entry is emitted, which runs it at top level. Any other word is a
    // syntax error.
    bool handled = false;
    if (Q.comp.after_block) {
        handled = true;
        if (int code = directive_code(tok)) {
            CodeEntry* last = Q.comp.cur.pos ? Q.comp.cur.start + Q.comp.cur.pos - 1 : nullptr;
            if (!last || last->main_type != C_BLOCK) qwel_error("Internal Error with block!");
            else {
                last->sub_type = (uint8_t)code;
                Q.comp.after_block = false;
                emitted();
            }
        } else {
            set_error(SYNTAX_ERROR);
        }
    } else if (strcmp(tok, "exch") == 0) {
        write_entry(C_EXCH, 0, nullptr);
        emitted();
        handled = true;
    } else if (Q.comp.block_depth && strcmp(tok, "continue") == 0) {
        write_entry(C_CONTINUE, 0, nullptr);
        handled = true;
    } else if (Q.comp.block_depth && strcmp(tok, "break") == 0) {
        write_entry(C_BREAK, 0, nullptr);
        handled = true;
    } else if (Q.comp.defining && strcmp(tok, "return") == 0) {
        write_entry(C_RETURN, 0, nullptr);
        handled = true;
    }
    // Any token ends the after-block state, whether or not it was a directive.
    Q.comp.after_block = false;
    return handled;
}

// "@#..." tokens of byte-compiled files. Returns the plain text to compile
// when the reference does not resolve, or null when it was compiled.
static const char* compile_reference(const char* tok) {
    // References look like "@#" followed by a digit and text. Digit 0 is a directive after a
    // block. Digit 1 is plain text. Digit 2 is a script name, falling back to plain text when
    // undefined. Digits 3 and up pick name table d-3.
    if (tok[1] != '#' || !(tok[2] >= '0' && tok[2] <= '9')) {
        qwel_error("Illegal name.");
        return nullptr;
    }
    int d = tok[2] - '0';
    const char* rest = tok + 3;
    if (d == 0) {
        if (!Q.comp.after_block) { set_error(SYNTAX_ERROR); return nullptr; }
        compile_directive(rest);
        return nullptr;
    }
    if (Q.comp.after_block) { Q.comp.after_block = false; set_error(SYNTAX_ERROR); return nullptr; }
    if (d == 1) return rest;
    if (d == 2) {
        if (Q.comp.defining == -1 || Q.comp.declaring) return rest;
        NameEntry* e = find_script_name(rest);
        if (!e || !e->hash) return rest;
        compile_name_entry(e);
        return nullptr;
    }
    int k = d - 3;
    NameTable* t = Name_Tables;
    while (t && k--) t = t->next;
    int index = 0;
    // The text must be exactly three capital letters, read as a base-26 index. For example,
    // "@#4ABC" gives the second table and index 0*676 + 1*26 + 2 = 28, which must be below that
    // table's count.
    for (int i = 0; i < 3; i++) {
        char c = rest[i];
        if (c < 'A' || c > 'Z') { qwel_error("Illegal name."); return nullptr; }
        index = index * 26 + (c - 'A');
    }
    if (!t || rest[3] || index >= t->count) { qwel_error("Illegal name."); return nullptr; }
    compile_name_entry(t->entries + index);
    return nullptr;
}

void compile_token(const char* tok) {
    if (!*tok) return;
    // Every token first ensures room for one entry in the current target. Failing that resets the
    // compiler.
    if (!make_room()) { restart_interpreter(0); return; }
    if (tok[0] != '@' && tok[0] != '"') {
        // A "{" right after a block clears after_block, so a further block can follow before the
        // directive. The directive then applies to the last block only.
        if (tok[0] == '{' && !tok[1]) {
            Q.comp.after_block = false;   // a further block of the same directive
            open_block();
        } else if (!compile_directive(tok)) {
            compile_plain(tok);
        }
    } else if (tok[0] == '@') {
        const char* plain = compile_reference(tok);
        if (plain) compile_plain(plain);
    } else {
        Q.comp.after_block = false;
        compile_plain(tok);
    }
    // Any error abandons the partly compiled code through restart_interpreter, which keeps
    // Error_Code set for the caller.
    if (Error_Code) {
        restart_interpreter(0);
        Q.comp.after_block = false;
    }
}

// ---------------------------------------------------------------- postfix lines

// Reads the length-prefixed tokens of a byte-compiled line ("@" already seen).
static void compile_coded_line(const char* p) {
    // Each token is prefixed by one byte giving its length plus 32: a prefix byte of 37 gives a
    // 5-byte token. A byte at or below 32 ends the line. A prefix of 255 is followed by three
    // decimal digits, so "300" gives 300 bytes.
    char tok[512];
    while (!Error_Code) {
        int c = (unsigned char)*p;
        if (c <= 32) return;
        p++;
        size_t len = (size_t)(c - 32);
        if (c == 255) {   // long token: three decimal digits give its length
            len = 0;
            for (int i = 0; i < 3; i++) {
                if (*p < '0' || *p > '9') { qwel_error("Illegal name."); return; }
                len = len * 10 + (size_t)(*p++ - '0');
            }
        }
        // The token must fit in tok with its terminator, and the line must really hold len more
        // bytes.
        if (len >= sizeof tok || strnlen(p, len) < len) { qwel_error("Illegal name."); return; }
        if (*p == '"') copy_unescaped(tok, p, p + len);
        else { memcpy(tok, p, len); tok[len] = 0; }
        p += len;
        Q.comp.token_sink(tok);
    }
}

// Tokens go to token_sink, which restart_interpreter resets to compile_token. A token starting
// with '%' ends the line.
void compile_postfix_line(const char* line) {
    if (*line == '@') { compile_coded_line(line + 1); return; }
    char tok[256];
    const char* p = line;
    int keep = Q.comp.token_sink != compile_token;
    while (!Error_Code && extract_token(&p, tok, keep)) {
        if (tok[0] == '%') return;
        if (Error_Code) return;
        Q.comp.token_sink(tok);
    }
}

// ---------------------------------------------------------------- restart

void restart_interpreter(int full) {
    // Error_Code is saved here and restored at the end, so the caller still sees the error that
    // caused the restart.
    int code = Error_Code;
    Q.comp.token_sink = compile_token;
    Q.run.return_flag = Q.run.break_flag = Q.run.continue_flag = Q.run.leave_flag = 0;
    // Open blocks are unwound innermost first. Each is terminated at its write position and
    // released, and the enclosing target is restored.
    while (Q.comp.block_depth > 0) {
        Q.comp.cur.start[Q.comp.cur.pos].main_type = C_END;
        release_code(Q.comp.cur.start);
        Q.comp.cur = Q.comp.block_stack[--Q.comp.block_depth];
    }
    if (Q.comp.defining) {
        if (Q.comp.function_buffer && !is_shared(Q.comp.function_buffer)) {
            // The body is terminated at its write position when it is the current target, so
            // release_code walks only written entries.
            Q.comp.function_buffer[Q.comp.cur.start == Q.comp.function_buffer ? Q.comp.cur.pos : 0].main_type = C_END;
            release_code(Q.comp.function_buffer);
        }
        Q.comp.function_buffer = nullptr;
        free_locals_table();
        Q.comp.defining = 0;
    }
    // After a stack overflow, the value stack is emptied, freeing every object on it.
    if (code == STACK_OVERFLOW) {
        Object o;
        while (Stack_Pointer > Stack) {
            pop_object(&o);
            free_object(&o);
        }
    }
    // Top-level entries that were written but never run are discarded.
    Q.comp.top_buffer[Q.comp.top_count].main_type = C_END;
    release_entries(Q.comp.top_buffer);
    Q.comp.top_count = 0;
    reset_target();
    if (full) {
        // After a recovery jump: the calls and loads it passed through have
        // put their own state back; what is left belongs to no load.
        while (Q.run.frame_pointer > Locals) { free_object(Q.run.frame_pointer); Q.run.frame_pointer--; }
        clear_name_stack();
        clear_push_back();
        reset_executor_state();
    }
    Q.comp.declaring = false;
    Q.comp.after_block = false;
    Error_Code = code;
}

// ---------------------------------------------------------------- start

void init_compiler() {
    // Must run before the first token so that the target points at an empty top buffer.
    Q.comp.top_count = 0;
    reset_target();
}

}  // namespace qwel

namespace qwel {

// ---------------------------------------------------------------- dump

// A compiled block as text, one word per entry (nested blocks in braces,
// followed by their directive word), for tests and debugging.
std::string dump_code(const CodeEntry* b) {
    // These checks must come before the loop because the shared blocks have no C_END entry.
    if (b == Return_Block) return "return";   // the shared one-entry blocks have no end entry
    if (b == Break_Block) return "break";
    if (b == Continue_Block) return "continue";
    std::string out;
    char buf[64];
    auto word = [&](const std::string& w) {
        if (!out.empty()) out += ' ';
        out += w;
    };
    // Matches either sign, because C_BINARY stores the negated code and C_INT_BINARY the code
    // itself. For example, sub_type 9 matches -9 at index 4, giving "<".
    auto op_name = [](int op) -> const char* {
        for (int i = 0; i < 18; i++)
            if (Operator_Codes[i] == -op || Operator_Codes[i] == op) return Operator_Words[i];
        return "?";
    };
    for (const CodeEntry* e = b; e->main_type != C_END; e++) {
        switch (e->main_type) {
        case C_LOCAL: snprintf(buf, sizeof buf, "$%d%s", e->value.i, e->sub_type & TAKE_VALUE ? "(take)" : ""); word(buf); break;
        case C_INT_BINARY: case C_BINARY: word(op_name(e->sub_type)); break;
        case C_INTRINSIC: case C_FUNCTION: case C_GLOBAL: case C_RW_VARIABLE: case C_RO_VARIABLE:
            word(e->value.n->name);
            if (e->main_type == C_GLOBAL && (e->sub_type & TAKE_VALUE)) out += "(take)";
            break;
        case C_LITERAL:
            if (e->sub_type == INT_TYPE) snprintf(buf, sizeof buf, "%d", e->value.i);
            else if (e->sub_type == FLOAT_TYPE) snprintf(buf, sizeof buf, "%g", *e->value.f);
            else snprintf(buf, sizeof buf, "\"%.40s\"", e->value.s);
            word(buf);
            break;
        case C_OWNED_STRING: snprintf(buf, sizeof buf, "\"%.40s\"", e->value.s); word(buf); break;
        case C_BLOCK: {
            word("{");
            std::string inner = dump_code(e->value.block);
            if (!inner.empty()) word(inner);
            word("}");
            // A directive word is printed only when the sub_type matches a known directive code.
            int code = e->sub_type;
            const char* d = code == D_DO_WHILE ? "do_while" : nullptr;
            for (int i = 0; i < 18 && !d; i++)
                if (Directive_Codes[i] == code) d = Directive_Words[i];
            if (d) word(d);
            break;
        }
        case C_ASSIGN: {
            static const char* const ops[] = {"=", "+=", "-=", "++", "--"};
            int code = e->sub_type;
            // The range the assignment code falls in decides whether the value is a local index or
            // a NameEntry, and the offset within the range picks the operator text.
            int base = code < ASSIGN_GLOBAL ? ASSIGN_LOCAL : code < ASSIGN_INTRINSIC ? ASSIGN_GLOBAL : ASSIGN_INTRINSIC;
            if (base == ASSIGN_LOCAL) snprintf(buf, sizeof buf, "%s$%d", ops[code - base], e->value.i);
            else snprintf(buf, sizeof buf, "%s%s", ops[code - base], e->value.n->name);
            word(buf);
            break;
        }
        case C_UNARY: case C_INT_UNARY: {
            static const char* const names[] = {"abs", "sign", "sqr", "mul2", "chs"};
            word(e->sub_type == OP_NOT ? "not" : e->sub_type == OP_BNOT ? "~" : names[e->sub_type - OP_ABS]);
            break;
        }
        case C_RETURN: word("return"); break;
        case C_BREAK: word("break"); break;
        case C_CONTINUE: word("continue"); break;
        case C_EXCH: word("exch"); break;
        case C_COLON: word(":"); break;
        case C_LOCAL_REF: snprintf(buf, sizeof buf, "&$%d", e->value.i); word(buf); break;
        case C_NAME_REF: word(std::string("&") + e->value.n->name); break;
        case C_EXEC_ERROR_BLOCK: word("EXECUTE_ERROR_BLOCK"); break;
        case C_LOCAL_LIT_OP: snprintf(buf, sizeof buf, "[$%d %d %s]", e->value.pair.a, e->value.pair.b, op_name(e->sub_type)); word(buf); break;
        case C_LOCAL_LOCAL_OP: snprintf(buf, sizeof buf, "[$%d $%d %s]", e->value.pair.a, e->value.pair.b, op_name(e->sub_type)); word(buf); break;
        // Parameters appear in the order they are taken. With a=2 and b=3 this prints "[=$2 =$1
        // =$0]".
        case C_TAKE_ARGS: {
            std::string w = "[";
            for (int i = 0; i < e->value.pair.b; i++) {
                snprintf(buf, sizeof buf, "%s=$%d", i ? " " : "", e->value.pair.a - i);
                w += buf;
            }
            word(w + "]");
            break;
        }
        case C_LOCAL_TO_LOCAL: case C_LIT_TO_LOCAL: {
            // Fused assignments are only ever built from set, add and subtract on a local, so
            // sub_type - ASSIGN_LOCAL indexes this three-word table.
            static const char* const ops[] = {"=", "+=", "-="};
            snprintf(buf, sizeof buf, e->main_type == C_LOCAL_TO_LOCAL ? "[$%d %s$%d]" : "[%d %s$%d]",
                     e->value.pair.a, ops[e->sub_type - ASSIGN_LOCAL], e->value.pair.b);
            word(buf);
            break;
        }
        default:
            if (e->main_type >= C_X_USER_BLOCK0 && e->main_type <= C_X_USER_BLOCK0 + 4) {
                snprintf(buf, sizeof buf, "X_USER_BLOCK%d", e->main_type - C_X_USER_BLOCK0);
                word(buf);
            } else {
                // Unknown entry types print as "?" followed by their number.
                snprintf(buf, sizeof buf, "?%d", e->main_type);
                word(buf);
            }
            break;
        }
    }
    return out;
}

}  // namespace qwel
