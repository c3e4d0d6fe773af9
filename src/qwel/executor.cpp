// qwel/executor.cpp -- runs compiled code: the entry loop, directives, loops
// and block sequences, calls of script functions and intrinsics, assignment,
// operators with the standard integer and float types, error reporting,
// error blocks, tracing and tracebacks.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>

namespace qwel {

// Runs compiled code entries on a shared value stack, with each frame's locals in Locals, counted
// downward from Q.run.frame_pointer. run_entries jumps through a table of label addresses, one
// handler per entry kind, and checks Error_Code after every entry. C_BLOCK entries either record a
// block (error, exit or user block) or, together with the blocks before them, run conditionals,
// sequences and loops through run_block, run_sequence and run_loop. Script calls go through
// call_script, whose CallFrame restores the caller's state. The return, break, leave and continue
// flags in Q.run carry control out of nested blocks. Fast paths handle integer locals without the
// Classes lookup used by binary_operation.
std::atomic<int> Error_Code{0};
// A call reserves the slots just above the caller's frame pointer and moves frame_pointer to the
// highest one, so slot 0 is frame_pointer itself and slot i is frame_pointer - i.
Object Locals[LOCALS_SIZE];
Interpreter Q;
// When nonzero, every call that ends with Error_Code set prints a traceback, so one error gives
// one line per call level as the calls unwind.
int Traceback;
// Set by trace_function; while nonzero, each script call's name is compared with Q.run.trace_name.
int Qwel_Trace;

// Each hook, when set, replaces the default stderr output or is told of an event: errors in
// qwel_error, trace lines in trace_out, an error cleared in clear_error, a C variable assigned in
// assign.
void (*Error_Hook)(const char*);
void (*Trace_Hook)(const char*);
void (*Clear_Error_Hook)();
void (*Assign_Hook)(NameEntry*);
int (*Open_Hook)(LoadContext*);
int (*Close_Hook)(LoadContext*);

void release_graveyard();

// A relaxed load; every check in the entry loop goes through here.
static inline int err() { return Error_Code.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- reporting

static const char* code_text(int code) {
    // Codes without text here give nullptr, so qwel_error falls back to the caller's message.
    switch (code) {
    case -1: return "Stack Overflow";
    case -2: return "Stack Underflow";
    case -5: return "Malloc Error.";
    case -6: return "Invalid Parameter.";
    case 1: return "Intrinsic Error";
    case 2: return "User Break!";
    case 3: return "Undefined_Name";
    case 4: return "Syntax Error";
    case 5: return "Duplicate Definition";
    case 6: return "Type Mismatch";
    case 7: return "Variable is read only.";
    case 8: return "Divide by zero.";
    default: return nullptr;
    }
}

void qwel_error(const char* message) {
    // A report always leaves a nonzero code, so callers that test err() stop even when no code was
    // set before.
    if (err() == 0) Error_Code = UNKNOWN_ERROR;
    const char* text = code_text(err());
    // The line names the code's own text when it has one, else the message, else "Unknown Error.".
    if (!text) text = message ? message : "Unknown Error.";
    char line[256];
    snprintf(line, sizeof line, "Qwel Error: %s", text);
    // The message goes out first, then the "Qwel Error:" line, unless the message is itself the
    // text. For example, code 8 with message "x" gives "x", then "Qwel Error: Divide by zero.".
    if (Error_Hook) {
        if (message) Error_Hook(message);
        if (text != message) Error_Hook(line);
    } else {
        if (message) fprintf(stderr, "%s\r\n", message);
        if (text != message) fprintf(stderr, "%s\r\n", line);
    }
}

void trace_out(const char* text) {
    // Without a hook, each '\n' is written as "\r\n" to stderr.
    if (Trace_Hook) { Trace_Hook(text); return; }
    for (const char* p = text; *p; p++) {
        if (*p == '\n') fputc('\r', stderr);
        fputc(*p, stderr);
    }
}

void print_traceback(NameEntry* fn, Object* locals, int nlocals) {
    char buf[300];
    snprintf(buf, sizeof buf, "Qwel Traceback: %s\n", fn->name);
    trace_out(buf);
    if (nlocals <= 0) return;
    trace_out("  Local Variables:\n");
    for (int i = 0; i < nlocals; i++) {
        Object* v = locals - i;
        snprintf(buf, sizeof buf, "\t$%d: ", i);
        trace_out(buf);
        char* s = value_to_string(v);
        if (!s) {
            trace_out("??");
        } else if (v->main_type != UNSET_OBJECT && v->data_type == STRING_TYPE) {
            trace_out("\"");
            trace_out(s);
            trace_out("\"");
        } else {
            trace_out(s);
        }
        free(s);
        trace_out("\n");
    }
}

// ---------------------------------------------------------------- standard types

static int32_t wrap_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t wrap_sub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
static int32_t wrap_mul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

// Integer arithmetic and comparison; false on a zero divisor (code 8 set).
__attribute__((always_inline)) static inline bool int_op(int op, int32_t a, int32_t b, int32_t* r) {
    switch (op) {
    case OP_PLUS: *r = wrap_add(a, b); return true;
    case OP_MINUS: *r = wrap_sub(a, b); return true;
    case OP_TIMES: *r = wrap_mul(a, b); return true;
    case OP_DIVIDE:
        if (b == 0) { set_error(DIVIDE_ERROR); return false; }
        *r = (b == -1) ? wrap_sub(0, a) : a / b;
        return true;
    case OP_EQ: *r = a == b; return true;
    case OP_NE: *r = a != b; return true;
    case OP_GT: *r = a > b; return true;
    case OP_GE: *r = a >= b; return true;
    case OP_LT: *r = a < b; return true;
    case OP_LE: *r = a <= b; return true;
    case OP_MOD:
        if (b == 0) { set_error(DIVIDE_ERROR); return false; }
        *r = (b == -1) ? 0 : a % b;
        return true;
    case OP_OR: *r = (a != 0) || (b != 0); return true;
    case OP_AND: *r = (a != 0) && (b != 0); return true;
    case OP_BAND: *r = a & b; return true;
    case OP_BOR: *r = a | b; return true;
    case OP_BXOR: *r = a ^ b; return true;
    // The shift count is masked to 0..31, so 1 << 33 gives 2.
    case OP_SHL: *r = (int32_t)((uint32_t)a << (b & 31)); return true;
    case OP_SHR: *r = a >> (b & 31); return true;
    // An operator int_op does not know sets no error; int_binary then reports it as undefined for
    // the type.
    default: *r = 0; return false;
    }
}

// Returns 1 when a result was pushed or when int_op set an error (a zero divisor), so
// binary_operation does not add a second report; 0 only for an operator int_op does not know.
static int int_binary(int op, int, int, void* pa, void* pb) {
    int32_t r;
    if (!int_op(op, *(int32_t*)pa, *(int32_t*)pb, &r)) return err() != 0;
    push_integer(r);
    return 1;
}

// An INT_TYPE operand is read as an int32 and widened; any other operand is read as a double.
static double as_double(int type, void* p) {
    return type == INT_TYPE ? (double)*(int32_t*)p : *(double*)p;
}

// Registered for float with float and for float with int, so a float left operand accepts either
// kind. Comparisons push integer 0 or 1; a zero divisor sets the error and pushes nothing.
static int float_binary(int op, int ta, int tb, void* pa, void* pb) {
    double a = as_double(ta, pa), b = as_double(tb, pb);
    switch (op) {
    case OP_PLUS: push_float(a + b); return 1;
    case OP_MINUS: push_float(a - b); return 1;
    case OP_TIMES: push_float(a * b); return 1;
    case OP_DIVIDE:
        if (b == 0.0) { set_error(DIVIDE_ERROR); return 1; }
        push_float(a / b);
        return 1;
    case OP_EQ: push_integer(a == b); return 1;
    case OP_NE: push_integer(a != b); return 1;
    case OP_GT: push_integer(a > b); return 1;
    case OP_GE: push_integer(a >= b); return 1;
    case OP_LT: push_integer(a < b); return 1;
    case OP_LE: push_integer(a <= b); return 1;
    default: return 0;
    }
}

// The results wrap like the binary ones: ABS of INT32_MIN and CHS of INT32_MIN both give
// INT32_MIN. SIGN gives -1, 0 or 1.
static inline bool int_unary_op(int op, int32_t a, int32_t* r) {
    switch (op) {
    case OP_ABS: *r = a < 0 ? wrap_sub(0, a) : a; return true;
    case OP_SIGN: *r = (a > 0) - (a < 0); return true;
    case OP_SQR: *r = wrap_mul(a, a); return true;
    case OP_MUL2: *r = wrap_mul(a, 2); return true;
    case OP_CHS: *r = wrap_sub(0, a); return true;
    default: return false;
    }
}

static int int_unary(int op, int, void* pa) {
    int32_t r;
    if (!int_unary_op(op, *(int32_t*)pa, &r)) return 0;
    push_integer(r);
    return 1;
}

static int float_unary(int op, int, void* pa) {
    double a = *(double*)pa;
    switch (op) {
    case OP_ABS: push_float(a < 0 ? -a : a); return 1;
    // SIGN pushes an integer even for a float operand.
    case OP_SIGN: push_integer((a > 0) - (a < 0)); return 1;
    case OP_SQR: push_float(a * a); return 1;
    case OP_MUL2: push_float(a * 2.0); return 1;
    case OP_CHS: push_float(-a); return 1;
    default: return 0;
    }
}

// Binary handlers are found by the left operand's class, then by the right operand's type in that
// class's list.
void register_standard_types() {
    register_class(INT_TYPE, nullptr, nullptr);
    register_class(FLOAT_TYPE, nullptr, nullptr);
    register_binary_op(INT_TYPE, INT_TYPE, int_binary);
    register_unary_op(INT_TYPE, int_unary);
    register_binary_op(FLOAT_TYPE, FLOAT_TYPE, float_binary);
    register_binary_op(FLOAT_TYPE, INT_TYPE, float_binary);
    register_unary_op(FLOAT_TYPE, float_unary);
}

// ---------------------------------------------------------------- operations

static void* arg_pointer(Object* o) {
    // Types below 10 pass the address of the value field itself; types from there up to ARRAY_TYPE
    // pass the pointer held in value.s; user objects pass their data.
    if (o->data_type < 10) return &o->value;
    if (o->data_type < ARRAY_TYPE) return o->value.s;
    return o->value.u->data;
}

// Pops b first because the right operand was pushed last. Returns 1 only when a pop fails;
// otherwise 0, with any failure left in Error_Code. The handler pushes the result, and both
// operands are freed here whatever happens.
int binary_operation(int op) {
    Object a, b;
    if (pop_object(&b)) return 1;
    if (pop_object(&a)) { free_object(&b); return 1; }
    TypeClass* c = Classes[a.data_type];
    if (!c || !c->binary_ops) {
        qwel_error("Operation undefined for type.");
    } else {
        BinaryOpNode* n = c->binary_ops;
        while (n && n->other_type != b.data_type) n = n->next;
        if (!n) set_error(TYPE_MISMATCH);
        else if (!n->fn(op, a.data_type, b.data_type, arg_pointer(&a), arg_pointer(&b)))
            qwel_error("Operation undefined for type.");
    }
    free_object(&a);
    free_object(&b);
    return 0;
}

// Same rules as binary_operation with one operand: no unary handler for the type is a type
// mismatch, and a handler returning 0 is an undefined operation.
int unary_operation(int op) {
    Object a;
    if (pop_object(&a)) return 1;
    TypeClass* c = Classes[a.data_type];
    if (!c || !c->unary_op) set_error(TYPE_MISMATCH);
    else if (!c->unary_op(op, a.data_type, arg_pointer(&a)))
        qwel_error("Operation undefined for type.");
    free_object(&a);
    return 0;
}

static void push_intrinsic_variable(NameEntry* n) {
    // For STRING_TYPE the address is the characters themselves; for INT_PTR_TYPE it holds a
    // pointer to the int, hence two dereferences. Types from ARRAY_TYPE up push the user object at
    // the address.
    switch (n->arg_type) {
    case STRING_TYPE: push_string((const char*)n->address); break;
    case INT_TYPE: push_integer(*(int*)n->address); break;
    case FLOAT_TYPE: push_float(*(double*)n->address); break;
    case INT_PTR_TYPE: push_integer(**(int**)n->address); break;
    default:
        if (n->arg_type >= ARRAY_TYPE && n->address) push_user_object((UserObject*)n->address);
        else qwel_error("Unsupported Type!");
        break;
    }
}

// Applies an assignment operation (AssignOp) to an integer.
static bool integer_update(int op, int32_t* v) {
    // A_INC and A_DEC pop nothing; every other op pops one integer, and ops that are neither add
    // nor subtract store it. False when that pop fails, leaving *v as it was.
    int d;
    switch (op) {
    case A_ADD: if (pop_integer(&d)) return false; *v = wrap_add(*v, d); return true;
    case A_SUB: if (pop_integer(&d)) return false; *v = wrap_sub(*v, d); return true;
    case A_INC: *v = wrap_add(*v, 1); return true;
    case A_DEC: *v = wrap_sub(*v, 1); return true;
    default: if (pop_integer(&d)) return false; *v = d; return true;
    }
}

// The code's range picks the target: below ASSIGN_GLOBAL a local slot, below ASSIGN_INTRINSIC a
// global Object, otherwise a C variable. Subtracting the range's base gives the AssignOp. For
// example, ASSIGN_GLOBAL + A_INC increments a global that holds a set integer.
void assign(int code, CodeEntry* target) {
    Object* var;
    int op;
    if (code < ASSIGN_GLOBAL) {
        var = Q.run.frame_pointer - target->value.i;
        op = code - ASSIGN_LOCAL;
    } else if (code < ASSIGN_INTRINSIC) {
        var = (Object*)target->value.n->address;
        op = code - ASSIGN_GLOBAL;
    } else {
        NameEntry* n = target->value.n;
        op = code - ASSIGN_INTRINSIC;
        // C variables accept every op on integers but only a plain set on floats; any other
        // pairing is a type mismatch and skips Assign_Hook.
        if (n->arg_type == INT_TYPE) {
            integer_update(op, (int32_t*)n->address);
        } else if (n->arg_type == INT_PTR_TYPE) {
            integer_update(op, *(int32_t**)n->address);
        } else if (n->arg_type == FLOAT_TYPE && op == A_SET) {
            double f;
            pop_float(&f, nullptr, nullptr);
            if (!err()) *(double*)n->address = f;
        } else {
            set_error(TYPE_MISMATCH);
            return;
        }
        if (Assign_Hook) Assign_Hook(n);
        return;
    }
    if (op == A_SET) {
        // The old value is released before the popped object takes its place, so the variable owns
        // only the new value.
        free_object(var);
        pop_object(var);
        return;
    }
    // Update ops other than set need the variable to hold a set integer already.
    if (!is_set_integer(var)) {
        set_error(TYPE_MISMATCH);
        return;
    }
    integer_update(op, &var->value.i);
}

// ---------------------------------------------------------------- intrinsics

namespace typed {

// args[0] receives the deepest of the n values, args[n-1] the top. The objects are moved, not
// copied: the stack slots are given up without being freed, so args now own them.
bool take_arguments(Object* args, int n) {
    if (Stack_Pointer - Stack >= n) {
        Stack_Pointer -= n;
        memcpy((void*)args, (const void*)Stack_Pointer, sizeof(Object) * (size_t)n);
        return true;
    }
    while (Stack_Pointer > Stack) free_object(--Stack_Pointer);
    set_error(STACK_UNDERFLOW);
    return false;
}

void release_arguments(Object* args, int n) {
    // Only owned values of string type or above hold anything to free; integers, floats and
    // literals are left as they are.
    for (int i = 0; i < n; i++)
        if (args[i].main_type == OWNED_OBJECT && args[i].data_type >= STRING_TYPE) free_object(&args[i]);
}

void push_result(int v) { push_integer(v); }
void push_result(double v) { push_float(v); }
void push_result(const char* s) {
    // A null string from an intrinsic counts as an intrinsic error, and no result is pushed.
    if (s) push_string(s);
    else set_error(INTRINSIC_ERROR);
}

}  // namespace typed

// Every intrinsic is a typed entry: its caller takes and checks the
// arguments itself. An entry without one (a name defined as an intrinsic
// through add_name) cannot be called.
int call_intrinsic(NameEntry* e) {
    if (!e->call) {
        set_error(INTRINSIC_ERROR);
        return 1;
    }
    // Returns 0 even when the intrinsic set an error; callers read Error_Code.
    e->call();
    return 0;
}

// ---------------------------------------------------------------- functions

// One running script call. When it ends, however it ends (a recovery jump
// from an intrinsic passes through it), the callee's locals are released and
// the caller's frame, exit block, user blocks and depth come back.
struct CallFrame {
    // These members are initialized before the constructor body runs, so they hold the caller's
    // values.
    Object* frame_pointer = Q.run.frame_pointer;
    CodeEntry* exit_block = Q.run.exit_block;
    CodeEntry** user_blocks = Q.run.user_blocks;
    // Starting empty means a callee that runs a user block before setting one gets "No User
    // Block".
    CodeEntry* user[5] = {};   // the callee's user blocks
    CallFrame() {
        Q.run.exit_block = nullptr;
        Q.run.user_blocks = user;
        Q.run.call_depth++;
    }
    ~CallFrame() {
        // Every owned callee local from the current frame pointer down to just above the caller's
        // is released.
        for (Object* v = Q.run.frame_pointer; v > frame_pointer; v--)
            if (v->main_type == OWNED_OBJECT && v->data_type >= STRING_TYPE) free_object(v);
        Q.run.frame_pointer = frame_pointer;
        // Clearing the flags keeps a return inside the callee from also ending the caller's block.
        Q.run.return_flag = Q.run.break_flag = Q.run.leave_flag = Q.run.continue_flag = 0;
        Q.run.exit_block = exit_block;
        Q.run.user_blocks = user_blocks;
        Q.run.call_depth--;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;
};

static void trace_line(const char* arrows, int depth, const char* name) {
    char buf[128];
    // Depth 1 gets no indent, depth 3 two spaces; the indent is capped at 50.
    int indent = depth - 1 > 50 ? 50 : depth - 1;
    snprintf(buf, sizeof buf, "%*s%s%s\n", indent < 0 ? 0 : indent, "", arrows, name);
    trace_out(buf);
}

static int run_entries(CodeEntry* block, CodeEntry* start);
static int execute_from(CodeEntry* block, CodeEntry* start);

// Moves the arguments into the parameters named by a C_TAKE_ARGS entry, as
// its assignments would one by one: the top of the stack to the first named
// local. False when the stack holds fewer values (nothing moved).
static inline bool move_arguments(const CodeEntry* e, Object* fp) {
    // Slot first gets the top value, slot first-1 the next, and so on; for example first = 2,
    // count = 2 puts the top in slot 2 and the value below it in slot 1. Old owned values are
    // freed first.
    int first = e->value.pair.a, count = e->value.pair.b;
    if (Stack_Pointer - Stack < count) return false;
    for (int i = 0; i < count; i++) {
        Object* var = fp - (first - i);
        if (var->main_type == OWNED_OBJECT && var->data_type >= STRING_TYPE) free_object(var);
        *var = *--Stack_Pointer;
    }
    return true;
}

// The entry and exit lines of a traced call; false when this call is not traced.
static bool trace_enter(NameEntry* fn) {
    // Calling the traced name (re)starts the depth at 1; while the depth is nonzero, every nested
    // call is traced too.
    if (Qwel_Trace && strcmp(fn->name, Q.run.trace_name) == 0) Q.run.trace_depth = 1;
    if (!Q.run.trace_depth) return false;
    trace_line(">>", Q.run.trace_depth, fn->name);
    Q.run.trace_depth++;
    return true;
}

// Returning to depth 1 means the traced function itself has left, so tracing stops. With f traced
// and f calling g: ">>f" at no indent, ">>g" and "<<g" at one space, "<<f" at none.
static void trace_leave(NameEntry* fn) {
    if (!Q.run.trace_depth) return;
    Q.run.trace_depth--;
    trace_line("<<", Q.run.trace_depth, fn->name);
    if (Q.run.trace_depth == 1) Q.run.trace_depth = 0;
}

// Loads the file of an autoload stub; false (reported) when the function is
// still not defined after it.
__attribute__((noinline)) static bool autoload_function(NameEntry* fn) {
    char file[256];
    // The file name held at fn->address is copied, truncated to 255 characters, before the load
    // runs.
    snprintf(file, sizeof file, "%s", (const char*)fn->address);
    if (!evalfile(file)) return false;
    // A successful load must have replaced the stub, so arg_type still being AUTOLOAD_STUB is an
    // error.
    if (fn->arg_type == AUTOLOAD_STUB) {
        qwel_error("Function did not autoload!");
        return false;
    }
    return true;
}

// A script call. Inlined in the entry loop (inside = true: a block is
// running, so the body runs without execute_block's bookkeeping) and in
// call_function for callers from outside.
template <bool inside>
__attribute__((always_inline)) static inline int call_script(NameEntry* fn) {
    // Checked before the CallFrame exists, so a call that is too deep changes no state and returns
    // 1.
    if (Q.run.call_depth >= MAX_CALL_DEPTH) {
        qwel_error("Local Variable Stack Overflow!");
        return 1;
    }
    CallFrame frame;
    // A failed autoload returns 0 with the error already reported; the CallFrame restores the
    // caller's state.
    if (fn->arg_type == AUTOLOAD_STUB && !autoload_function(fn)) return 0;
    // Read after the autoload, so this is the loaded function's local count.
    int n = fn->arg_type;
    Object* const fp = frame.frame_pointer + n;
    if (fp >= Locals + LOCALS_SIZE) {
        qwel_error("Local Variable Stack Overflow!");
        return 0;
    }
    // The new slots start unset, so neither the frame's release nor an assignment frees stale data
    // left by an earlier call.
    for (Object* v = frame.frame_pointer + 1; v <= fp; v++) v->main_type = UNSET_OBJECT;
    Q.run.frame_pointer = fp;
    // trace_enter is only consulted when tracing is switched on or a traced call is already
    // running.
    bool traced = (Qwel_Trace | Q.run.trace_depth) && trace_enter(fn);
    CodeEntry* body = (CodeEntry*)fn->address;
    CodeEntry* start = body;
    // The parameters take their arguments here, without a round of the entry
    // loop; they were just unset, so nothing is released.
    if (body->main_type == C_TAKE_ARGS) {
        Object* sp = Stack_Pointer;
        int count = body->value.pair.b;
        if (sp - Stack >= count) {
            Object* var = fp - body->value.pair.a;
            // var[i] is slot a - i, so this gives the same mapping as move_arguments. With too few
            // values, start stays at the C_TAKE_ARGS entry and op_take_args handles it in the
            // loop.
            for (int i = 0; i < count; i++) var[i] = sp[-1 - i];
            Stack_Pointer = sp - count;
            start++;
        }
    }
    // Inside a running block the body runs directly; from outside, execute_from also counts it as
    // an active block so the graveyard is released when it ends.
    if (inside || Q.run.active_blocks) run_entries(body, start);
    else execute_from(body, start);
    // The flags are cleared before the exit block runs, so a return in the body does not cut the
    // exit block short.
    Q.run.return_flag = Q.run.break_flag = Q.run.leave_flag = Q.run.continue_flag = 0;
    // The exit block is one the callee set with D_EXIT_BLOCK; the CallFrame constructor cleared
    // the caller's.
    if (Q.run.exit_block) execute_block(Q.run.exit_block);
    if (traced) trace_leave(fn);
    if (err() && Traceback) print_traceback(fn, fp, n);
    // Once the frame is set up this always returns 0; failures are left in Error_Code.
    return 0;
}

int call_function(NameEntry* fn) { return call_script<false>(fn); }

// Returns 0 for a name that is unknown or neither function nor intrinsic. Otherwise returns 1 even
// when the call failed, after reporting the error with no message of its own.
int execute_function(const char* name) {
    NameEntry* e = get_name(name);
    if (!e) return 0;
    if (e->kind == FUNCTION_KIND) call_function(e);
    else if (e->kind == INTRINSIC_KIND) call_intrinsic(e);
    else return 0;
    if (err()) qwel_error(nullptr);
    return 1;
}

// ---------------------------------------------------------------- loops

static void end_loop() {
    // A finished loop consumes its break and continue; leave stays raised only when a return is in
    // progress, so the enclosing blocks keep unwinding.
    Q.run.continue_flag = Q.run.break_flag = 0;
    Q.run.leave_flag = Q.run.return_flag;
}

// True when the loop must stop after running a block.
static inline bool loop_stops() {
    if (err() || Q.run.break_flag) return true;
    // A continue lowers its flags here and the loop goes on with its next round.
    if (Q.run.leave_flag) Q.run.continue_flag = Q.run.leave_flag = 0;
    return false;
}

// Runs a block from inside a running block (the active count is already
// above zero, so the entry bookkeeping of execute_block is not needed).
// Leading integer updates of locals are done here; the first entry that
// needs more hands the rest of the block to run_entries.
static inline int run_block(CodeEntry* b) {
    // Returns 1 when the fast steps reach the block's end; otherwise returns what run_entries
    // returns for the rest of the block.
    if (!b) { set_error(UNKNOWN_ERROR); return 1; }
    CodeEntry* e = b;
    for (;; e++) {
        if (e->main_type == C_END) return 1;
        if (e->main_type != C_LIT_TO_LOCAL && e->main_type != C_LOCAL_TO_LOCAL) break;
        if (err()) break;
        Object* dst = Q.run.frame_pointer - e->value.pair.b;
        int32_t v;
        if (e->main_type == C_LIT_TO_LOCAL) {
            v = e->value.pair.a;
        } else {
            Object* src = Q.run.frame_pointer - e->value.pair.a;
            // A source or destination that is not a set integer hands the entry, unchanged, to
            // run_entries.
            if (!is_set_integer(src)) break;
            v = src->value.i;
        }
        if (!is_set_integer(dst)) break;
        switch (e->sub_type) {
        case ADD_LOCAL: dst->value.i = wrap_add(dst->value.i, v); break;
        case SUB_LOCAL: dst->value.i = wrap_sub(dst->value.i, v); break;
        default: goto rest;   // "=" keeps its object kind rules in run_entries
        }
    }
rest:
    return run_entries(b, e);
}

// A block that is exactly one "+=" or "-=" of an integer (literal or
// local) to an integer local is done here; false (nothing done) otherwise.
static inline bool simple_step(CodeEntry* b, Object* fp) {
    if ((b[0].main_type != C_LIT_TO_LOCAL && b[0].main_type != C_LOCAL_TO_LOCAL) ||
        b[1].main_type != C_END || b[0].sub_type == SET_LOCAL)
        return false;
    Object* dst = fp - b[0].value.pair.b;
    if (!is_set_integer(dst)) return false;
    // For a literal, pair.a is the value; for local-to-local it is the source slot.
    int32_t v = b[0].value.pair.a;
    if (b[0].main_type == C_LOCAL_TO_LOCAL) {
        Object* src = fp - v;
        if (!is_set_integer(src)) return false;
        v = src->value.i;
    }
    dst->value.i = b[0].sub_type == ADD_LOCAL ? wrap_add(dst->value.i, v) : wrap_sub(dst->value.i, v);
    return true;
}

// A condition block that is one comparison of integer locals (or a local
// and a literal) is evaluated without running the block; false otherwise.
static inline bool quick_condition(CodeEntry* b, int* v, Object* fp) {
    if ((b[0].main_type != C_LOCAL_LIT_OP && b[0].main_type != C_LOCAL_LOCAL_OP) ||
        b[1].main_type != C_END || b[0].sub_type < OP_EQ || b[0].sub_type > OP_LE)
        return false;
    Object* a = fp - b[0].value.pair.a;
    if (!is_set_integer(a)) return false;
    int32_t bv = b[0].value.pair.b;
    if (b[0].main_type == C_LOCAL_LOCAL_OP) {
        Object* o = fp - bv;
        if (!is_set_integer(o)) return false;
        bv = o->value.i;
    }
    int32_t r;
    // sub_type lies in OP_EQ..OP_LE here, and r holds the comparison's 0 or 1.
    int_op(b[0].sub_type, a->value.i, bv, &r);
    *v = r;
    return true;
}

// `if (...) return x;` with x an integer local or literal, or a plain
// `return;`: pushes x and raises the return flags as running the block and
// leaving through its return would. False (nothing done) for any other block.
static inline bool quick_return(const CodeEntry* b) {
    if (err()) return false;
    switch (b[0].main_type) {
    case C_RETURN:
        break;
    case C_LOCAL: {
        const Object* o = Q.run.frame_pointer - b[0].value.i;
        // Falls back to the block when the stack is full; the integer object is copied as it is.
        if (b[1].main_type != C_RETURN || !is_set_integer(o) || Stack_Pointer >= Stack + STACK_SIZE) return false;
        *Stack_Pointer++ = *o;
        break;
    }
    case C_LITERAL:
        if (b[1].main_type != C_RETURN || b[0].sub_type != INT_TYPE || Stack_Pointer >= Stack + STACK_SIZE)
            return false;
        // The literal is pushed exactly as op_literal would push it.
        Stack_Pointer->main_type = LITERAL_OBJECT;
        Stack_Pointer->data_type = INT_TYPE;
        Stack_Pointer->length = 0;
        Stack_Pointer->value.i = b[0].value.i;
        Stack_Pointer++;
        break;
    default:
        return false;
    }
    // The flags match op_return, so the caller's check_leave unwinds as it does after a block run.
    Q.run.return_flag = Q.run.break_flag = Q.run.leave_flag = 1;
    return true;
}

// A counting loop whose condition compares integer locals (or a local and a
// literal) and whose body and step each only add to or subtract from an
// integer local: while it runs nothing else touches the locals, so they stay
// integers and the loop needs no block runs and no type checks. False
// (nothing done) when the loop has another shape or a local is not an
// integer now.
static bool counting_loop(const CodeEntry* cond, const CodeEntry* body, const CodeEntry* step, Object* fp) {
    auto one_entry = [](const CodeEntry* b, int t1, int t2) {
        return (b[0].main_type == t1 || b[0].main_type == t2) && b[1].main_type == C_END;
    };
    if (!one_entry(cond, C_LOCAL_LIT_OP, C_LOCAL_LOCAL_OP) || cond->sub_type < OP_EQ || cond->sub_type > OP_LE ||
        !one_entry(body, C_LIT_TO_LOCAL, C_LOCAL_TO_LOCAL) || body->sub_type == SET_LOCAL ||
        !one_entry(step, C_LIT_TO_LOCAL, C_LOCAL_TO_LOCAL) || step->sub_type == SET_LOCAL)
        return false;
    // Where each value is read: a local (checked to be an integer), or the
    // literal in the entry.
    bool ok = true;
    // Records in ok whether every local used is a set integer; the addresses are taken either way
    // but used only when ok holds.
    auto local = [&](int slot) {
        Object* o = fp - slot;
        ok = ok && is_set_integer(o);
        return &o->value.i;
    };
    int32_t* lhs = local(cond->value.pair.a);
    const int32_t* rhs = cond->main_type == C_LOCAL_LOCAL_OP ? local(cond->value.pair.b) : &cond->value.pair.b;
    int32_t* body_dst = local(body->value.pair.b);
    const int32_t* body_src = body->main_type == C_LOCAL_TO_LOCAL ? local(body->value.pair.a) : &body->value.pair.a;
    int32_t* step_dst = local(step->value.pair.b);
    const int32_t* step_src = step->main_type == C_LOCAL_TO_LOCAL ? local(step->value.pair.a) : &step->value.pair.a;
    if (!ok) return false;
    int op = cond->sub_type;
    bool body_adds = body->sub_type == ADD_LOCAL, step_adds = step->sub_type == ADD_LOCAL;
    // Each round tests the condition, then runs the body, then the step, the order of the general
    // for loop. With i = 0, s = 0, condition i < 3, body s += i and step i += 1, the rounds see i
    // = 0, 1, 2, leaving s = 3 and i = 3. Shared locals are read through the same pointers, so
    // updates show up at once.
    for (;;) {
        if (err()) break;
        int32_t r;
        int_op(op, *lhs, *rhs, &r);
        if (!r) break;
        *body_dst = body_adds ? wrap_add(*body_dst, *body_src) : wrap_sub(*body_dst, *body_src);
        *step_dst = step_adds ? wrap_add(*step_dst, *step_src) : wrap_sub(*step_dst, *step_src);
    }
    return true;
}

// Kept out of run_entries: compiled on its own, the counting loops keep
// their values in registers instead of sharing the entry loop's.
__attribute__((noinline)) static void run_loop(int code, CodeEntry* first, CodeEntry* last) {
    // first..last are the consecutive C_BLOCK entries of one directive, in source order; b0 is the
    // first block.
    int nblocks = (int)(last - first) + 1;
    CodeEntry* b0 = first->value.block;
    // The running function's locals: the blocks run here leave the frame as
    // they found it, so the quick paths below need not reload it.
    Object* const fp = Q.run.frame_pointer;
    switch (code) {
    case D_LOOP: {
        int n;
        // pop_int_fast returns true on success, unlike pop_integer, which returns nonzero on
        // failure. A count of zero or less runs nothing.
        if (!pop_int_fast(&n)) break;
        for (int i = 0; i < n; i++) {
            run_block(b0);
            if (loop_stops()) break;
        }
        break;
    }
    case D_FOREVER:
        for (;;) {
            run_block(b0);
            if (loop_stops()) break;
        }
        break;
    case D_WHILE: {
        // b0 is the condition and first[1] the body; do-while below has them the other way round.
        if (nblocks < 2) { qwel_error("Block needed for while."); break; }
        CodeEntry* body = first[1].value.block;
        for (;;) {
            int v;
            if (!quick_condition(b0, &v, fp)) {
                run_block(b0);
                // A break or return inside the condition block also stops the loop.
                if (err() || Q.run.break_flag) break;
                if (!pop_int_fast(&v)) break;
            }
            if (!v) break;
            run_block(body);
            if (loop_stops()) break;
        }
        break;
    }
    case D_DO_WHILE: {
        if (nblocks < 2) { qwel_error("Block needed for while."); break; }
        CodeEntry* cond = first[1].value.block;
        for (;;) {
            run_block(b0);
            if (loop_stops()) break;
            int v;
            if (!quick_condition(cond, &v, fp)) {
                run_block(cond);
                if (err() || Q.run.break_flag) break;
                if (!pop_int_fast(&v)) break;
            }
            if (!v) break;
        }
        break;
    }
    case D_FOR: {
        // The four blocks are, in order, init, condition, step and body; init runs once before the
        // counting-loop check, so that check sees the initialized locals.
        if (nblocks < 4) { qwel_error("Block needed for for."); break; }
        CodeEntry *cond = first[1].value.block, *step = first[2].value.block,
                  *body = first[3].value.block;
        run_block(b0);
        if (err()) break;
        if (counting_loop(cond, body, step, fp)) break;
        for (;;) {
            int v;
            if (!quick_condition(cond, &v, fp)) {
                run_block(cond);
                if (err() || Q.run.break_flag) break;
                if (!pop_int_fast(&v)) break;
            }
            if (!v) break;
            // In the common counting loop, a body or step that only adds to
            // an integer local runs here without a block call.
            if (!simple_step(body, fp)) {
                run_block(body);
                if (loop_stops()) break;
            } else if (err()) {
                break;
            }
            if (!simple_step(step, fp)) {
                run_block(step);
                if (loop_stops()) break;
            } else if (err()) {
                break;
            }
        }
        break;
    }
    case D_CFOR: {
        int step, end, start;
        // Popped in reverse, so the script pushes start, end, step. With start 1, end 5, step 2
        // the body sees 1, 3 and 5; a negative step counts down while i >= end. i is 64-bit so i
        // += step cannot overflow near INT32_MAX.
        if (pop_integer(&step) || pop_integer(&end) || pop_integer(&start)) break;
        for (int64_t i = start; step >= 0 ? i <= end : i >= end; i += step) {
            // The loop index is pushed for the body to consume before each run.
            if (push_integer((int)i)) break;
            run_block(b0);
            if (loop_stops()) break;
        }
        break;
    }
    default:
        qwel_error("Unknown loop type.");
        break;
    }
    // Runs after every loop kind, including one stopped by an error.
    end_loop();
}

static void push_copy(Object* v) {
    // An owned string is pushed through push_string from the held text, so the held value stays
    // intact for the next case.
    if (v->main_type == OWNED_OBJECT && v->data_type == STRING_TYPE) push_string(v->value.s);
    else if (v->data_type >= ARRAY_TYPE) push_user_object(v->value.u);
    else push_object(v);
}

// A value held by the executor while blocks run, released however they end.
struct HeldValue {
    Object v;
    HeldValue() { v.main_type = UNSET_OBJECT; }
    ~HeldValue() { free_object(&v); }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;
};

static void run_sequence(int code, CodeEntry* first, CodeEntry* last) {
    // The switch value is popped once and each case block gets a copy. A case whose colon test
    // fails ends its block with 0, so the next case is tried; reaching the end, a return or a
    // break gives 1 and stops the switch.
    if (code == D_SWITCH) {
        HeldValue value;
        if (pop_object(&value.v)) return;
        for (CodeEntry* b = first; b <= last; b++) {
            push_copy(&value.v);
            if (err()) break;
            int r = run_block(b->value.block);
            if (err() || Q.run.leave_flag) break;
            if (r == 1) break;
        }
        return;
    }
    int v = 0;
    bool popped = false;
    // Each block must leave an integer. ANDELSE stops at the first 0 and ORELSE at the first
    // nonzero, and the last value popped is the result: ORELSE over blocks giving 0, 5, 7 stops at
    // 5 and pushes 5.
    for (CodeEntry* b = first; b <= last; b++) {
        run_block(b->value.block);
        // An error or a leave returns at once and pushes no result.
        if (err() || Q.run.leave_flag) return;
        if (pop_integer(&v)) return;
        popped = true;
        if (code == D_ANDELSE ? v == 0 : v != 0) break;
    }
    if (popped) push_integer(v);
}

// ---------------------------------------------------------------- blocks

// The entry loop. Each kind of entry has its own handler, which ends by
// going straight on to the next entry's (NEXT): one indirect jump per entry,
// and one per handler for the processor to predict.
#define NEXT goto next_entry
static int run_entries(CodeEntry* /*block*/, CodeEntry* start) {
    static void* dispatch[256];
    // The table is filled on the first call; a nonzero C_END slot marks it as filled.
    if (!dispatch[C_END]) [[unlikely]] {
        for (void*& d : dispatch) d = &&op_skip;   // any other main type is skipped
        dispatch[C_END] = &&op_end;
        dispatch[C_LOCAL] = &&op_local;
        dispatch[C_GLOBAL] = &&op_global;
        dispatch[C_LITERAL] = &&op_literal;
        dispatch[C_BINARY] = &&op_binary;
        dispatch[C_INT_BINARY] = &&op_int_binary;
        dispatch[C_INTRINSIC] = &&op_intrinsic;
        dispatch[C_FUNCTION] = &&op_function;
        dispatch[C_ASSIGN] = &&op_assign;
        dispatch[C_UNARY] = &&op_unary;
        dispatch[C_INT_UNARY] = &&op_int_unary;
        dispatch[C_RW_VARIABLE] = &&op_variable;
        dispatch[C_RO_VARIABLE] = &&op_variable;
        dispatch[C_RETURN] = &&op_return;
        dispatch[C_BREAK] = &&op_break;
        dispatch[C_CONTINUE] = &&op_continue;
        dispatch[C_EXCH] = &&op_exch;
        dispatch[C_COLON] = &&op_colon;
        dispatch[C_LOCAL_REF] = &&op_local_ref;
        dispatch[C_NAME_REF] = &&op_name_ref;
        dispatch[C_EXEC_ERROR_BLOCK] = &&op_exec_error_block;
        for (int i = 0; i < 5; i++) dispatch[C_X_USER_BLOCK0 + i] = &&op_x_user_block;
        dispatch[C_OWNED_STRING] = &&op_owned_string;
        dispatch[C_BLOCK] = &&op_block;
        dispatch[C_LOCAL_LIT_OP] = &&op_local_lit_op;
        dispatch[C_LOCAL_LOCAL_OP] = &&op_local_local_op;
        dispatch[C_TAKE_ARGS] = &&op_take_args;
        dispatch[C_LOCAL_TO_LOCAL] = &&op_to_local;
        dispatch[C_LIT_TO_LOCAL] = &&op_to_local;
    }
    // An error block set by D_ERROR_BLOCK covers only the entries after it in this run of the
    // block.
    CodeEntry* error_block = nullptr;
    // The first C_BLOCK of a group whose directive has not come yet, such as the then-block before
    // D_ELSE or the init block of a for; later blocks of the group follow it directly.
    CodeEntry* pending = nullptr;
    CodeEntry* e = start;
    int32_t op_a = 0, op_b = 0;   // the integer operands of a fused operator entry
// Also the re-entry point after an error block clears an error, continuing at e.
resume:
    if (err()) goto stopped;
    goto *dispatch[e->main_type];
next_entry:
    e++;
    if (err()) goto stopped;
    goto *dispatch[e->main_type];

op_end:
    return 1;
op_skip:
    NEXT;
op_local: {
    Object* v = Q.run.frame_pointer - e->value.i;
    // A set integer is copied directly. With TAKE_VALUE an owned string moves onto the stack and
    // the local becomes unset, so there is no copy and no double release. Anything else, including
    // a full stack, goes through push_variable_value.
    if (is_set_integer(v) && Stack_Pointer < Stack + STACK_SIZE) {
        *Stack_Pointer++ = *v;
    } else if ((e->sub_type & TAKE_VALUE) && v->main_type == OWNED_OBJECT && v->data_type == STRING_TYPE &&
               Stack_Pointer < Stack + STACK_SIZE) {
        *Stack_Pointer++ = *v;
        v->main_type = UNSET_OBJECT;
    } else {
        push_variable_value(v);
    }
    NEXT;
}
// Like op_local without the integer shortcut; a taken string leaves the global unset.
op_global: {
    Object* v = (Object*)e->value.n->address;
    if ((e->sub_type & TAKE_VALUE) && v->main_type == OWNED_OBJECT && v->data_type == STRING_TYPE &&
        Stack_Pointer < Stack + STACK_SIZE) {
        *Stack_Pointer++ = *v;
        v->main_type = UNSET_OBJECT;
    } else {
        push_variable_value(v);
    }
    NEXT;
}
op_literal: {
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); NEXT; }
    Object* o = Stack_Pointer++;
    // A string literal points at the entry's own text and is marked LITERAL_OBJECT, which the
    // release paths here skip.
    o->main_type = LITERAL_OBJECT;
    o->data_type = e->sub_type;
    o->length = 0;
    if (e->sub_type == FLOAT_TYPE) o->value.f = *e->value.f;
    else if (e->sub_type == INT_TYPE) o->value.i = e->value.i;
    else o->value.s = e->value.s;
    NEXT;
}
op_binary: {
    Object* sp = Stack_Pointer;
    // Two integers on top are combined in place: the result overwrites the lower operand and the
    // stack shrinks by one.
    if (sp - Stack >= 2 && sp[-1].data_type == INT_TYPE && sp[-2].data_type == INT_TYPE) {
        int32_t r;
        // When int_op fails, both operands are dropped and no result is pushed.
        if (!int_op(e->sub_type, sp[-2].value.i, sp[-1].value.i, &r)) {
            Stack_Pointer = sp - 2;
            NEXT;
        }
        sp[-2].main_type = OWNED_OBJECT;
        sp[-2].value.i = r;
        Stack_Pointer = sp - 1;
    } else {
        binary_operation(e->sub_type);
    }
    NEXT;
}
op_int_binary: {
    int a, b;
    // A failed pop ends the block with 0.
    if (pop_integer(&b) || pop_integer(&a)) return 0;
    int32_t r;
    if (int_op(e->sub_type, a, b, &r)) push_integer(r);
    NEXT;
}
op_intrinsic:
    call_intrinsic(e->value.n);
    // An intrinsic has no locals, so its traceback shows just its name.
    if (err() && Traceback) print_traceback(e->value.n, nullptr, 0);
    NEXT;
op_function:
    call_script<true>(e->value.n);
    NEXT;
op_assign:
    // A plain set moves the top object into the local, freeing an owned old value first; the
    // value's ownership passes with it.
    if (e->sub_type == SET_LOCAL && Stack_Pointer > Stack) {   // a local takes a value
        Object* var = Q.run.frame_pointer - e->value.i;
        if (var->main_type == OWNED_OBJECT && var->data_type >= STRING_TYPE) free_object(var);
        *var = *--Stack_Pointer;
    } else if (e->sub_type >= ADD_LOCAL && e->sub_type <= DEC_LOCAL &&
               is_set_integer(Q.run.frame_pointer - e->value.i) &&
               (e->sub_type >= INC_LOCAL || (Stack_Pointer > Stack && Stack_Pointer[-1].data_type == INT_TYPE))) {
        // +=, -=, ++, -- on an integer local
        Object* var = Q.run.frame_pointer - e->value.i;
        switch (e->sub_type) {
        case ADD_LOCAL: var->value.i = wrap_add(var->value.i, (--Stack_Pointer)->value.i); break;
        case SUB_LOCAL: var->value.i = wrap_sub(var->value.i, (--Stack_Pointer)->value.i); break;
        case INC_LOCAL: var->value.i = wrap_add(var->value.i, 1); break;
        default: var->value.i = wrap_sub(var->value.i, 1); break;
        }
    } else {
        assign(e->sub_type, e);
    }
    NEXT;
op_unary: {
    Object* sp = Stack_Pointer;
    int32_t r;
    // An integer on top is replaced in place when int_unary_op knows the operator.
    if (sp > Stack && sp[-1].data_type == INT_TYPE && int_unary_op(e->sub_type, sp[-1].value.i, &r)) {
        sp[-1].main_type = OWNED_OBJECT;
        sp[-1].value.i = r;
    } else {
        unary_operation(e->sub_type);
    }
    NEXT;
}
op_int_unary: {
    int a;
    if (pop_integer(&a)) NEXT;
    // OP_NOT gives 1 for 0 and 0 otherwise; the other sub_type gives the bitwise complement, so 5
    // becomes -6.
    push_integer(e->sub_type == OP_NOT ? a == 0 : ~a);
    NEXT;
}
op_variable:
    push_intrinsic_variable(e->value.n);
    NEXT;
op_return:
    // break_flag is raised with the return so every enclosing loop stops on the way out.
    Q.run.return_flag = Q.run.break_flag = Q.run.leave_flag = 1;
    return 1;
op_break:
    Q.run.break_flag = Q.run.leave_flag = 1;
    return 1;
op_continue:
    Q.run.continue_flag = Q.run.leave_flag = 1;
    return 1;
op_exch: {
    Object a, b;
    // Swaps the top two values; a failed pop ends the block.
    if (pop_object(&b)) return 1;
    if (pop_object(&a)) { free_object(&b); return 1; }
    push_object(&b);
    push_object(&a);
    NEXT;
}
op_colon: {
    int v;
    // Pops an integer; 0, or nothing to pop, ends the block with 0, which run_sequence's switch
    // reads as a case that did not match.
    if (pop_integer(&v) || !v) return 0;
    NEXT;
}
op_local_ref: {
    Object* v = Q.run.frame_pointer - e->value.i;
    // The local must already hold a reference; the one pushed names the same entry.
    if (v->main_type == UNSET_OBJECT) {
        qwel_error("Local variable pointer not initialized.");
    } else if (v->data_type != REF_TYPE) {
        set_error(TYPE_MISMATCH);
    } else {
        Object o = {OWNED_OBJECT, REF_TYPE, 0, {0}};
        o.value.n = v->value.n;
        push_object(&o);
    }
    NEXT;
}
op_name_ref: {
    Object o = {OWNED_OBJECT, REF_TYPE, 0, {0}};
    o.value.n = e->value.n;
    push_object(&o);
    NEXT;
}
op_exec_error_block:
    // Runs the current error block on request. If that run errs, the error block is dropped so the
    // stopped path does not run it again for the same error.
    if (!error_block) { qwel_error("No Error Block"); NEXT; }
    run_block(error_block);
    if (err()) error_block = nullptr;
    goto check_leave;
op_x_user_block: {
    // The user block's number is the entry's offset from C_X_USER_BLOCK0, read from the current
    // call's user blocks.
    CodeEntry* ub = Q.run.user_blocks[e->main_type - C_X_USER_BLOCK0];
    if (!ub) qwel_error("No User Block");
    else run_block(ub);
    goto check_leave;
}
op_owned_string:
    push_string(e->value.s);
    NEXT;
op_block: {
    int code = e->sub_type;
    CodeEntry* b = e->value.block;
    // first is the start of the group: the pending block if there is one, else this entry.
    CodeEntry* first = pending ? pending : e;
    switch (code) {
    case D_ERROR_BLOCK: error_block = b; break;
    case D_EXIT_BLOCK: Q.run.exit_block = b; break;
    case D_USER_BLOCK0: case D_USER_BLOCK0 + 1: case D_USER_BLOCK0 + 2:
    case D_USER_BLOCK0 + 3: case D_USER_BLOCK0 + 4:
        Q.run.user_blocks[code - D_USER_BLOCK0] = b;
        break;
    case D_IF:
    case D_NOTIF: {
        pending = nullptr;
        int v;
        if (!pop_int_fast(&v)) break;
        // The block runs when v is nonzero for D_IF and when v is 0 for D_NOTIF.
        if ((v != 0) != (code == D_IF)) break;
        // A block that is only a return ends this block here, with the return flags up.
        if (quick_return(b)) return 1;
        run_block(b);
        break;
    }
    case D_ELSE: {
        CodeEntry* p = pending;
        pending = nullptr;
        if (!p) { qwel_error("Block needed."); break; }
        int v;
        if (pop_integer(&v)) break;
        // A nonzero value runs the pending block, 0 runs this one.
        CodeEntry* chosen = v ? p->value.block : b;
        if (quick_return(chosen)) return 1;
        run_block(chosen);
        break;
    }
    case D_ANDELSE: case D_ORELSE: case D_SWITCH:
        pending = nullptr;
        run_sequence(code, first, e);
        break;
    case D_LOOP: case D_WHILE: case D_CFOR: case D_FOREVER: case D_FOR: case D_DO_WHILE:
        pending = nullptr;
        run_loop(code, first, e);
        break;
    default:
        // Only the first block of a group is recorded; the loops and sequences reach the rest as
        // first + 1 onward.
        if (!pending) pending = e;
        break;
    }
    goto check_leave;
}
op_local_lit_op: {
    Object* a = Q.run.frame_pointer - e->value.pair.a;
    // Not an integer, or no room for the result: the entry runs as the separate pushes and
    // operator it stands for.
    if (!is_set_integer(a) || Stack_Pointer >= Stack + STACK_SIZE) goto local_op_general;
    op_a = a->value.i;
    op_b = e->value.pair.b;
    goto local_op_fast;
}
op_local_local_op: {
    Object* a = Q.run.frame_pointer - e->value.pair.a;
    Object* b = Q.run.frame_pointer - e->value.pair.b;
    if (!is_set_integer(a) || !is_set_integer(b) || Stack_Pointer >= Stack + STACK_SIZE) goto local_op_general;
    op_a = a->value.i;
    op_b = b->value.i;
    goto local_op_fast;
}
local_op_fast: {
    int32_t r;
    // When int_op fails (its own error, if any, is already set) no result is pushed.
    if (!int_op(e->sub_type, op_a, op_b, &r)) NEXT;
    // An `if` or `!if` right after takes the verdict at once instead of
    // popping it.
    if (e[1].main_type == C_BLOCK && (e[1].sub_type == D_IF || e[1].sub_type == D_NOTIF)) {
        e++;
        pending = nullptr;
        // The block runs on a nonzero result for D_IF and on 0 for D_NOTIF, as in op_block, but
        // with no push and pop in between.
        if ((r != 0) != (e->sub_type == D_IF)) NEXT;
        if (quick_return(e->value.block)) return 1;
        run_block(e->value.block);
        goto check_leave;
    }
    Object* o = Stack_Pointer++;
    o->main_type = OWNED_OBJECT;
    o->data_type = INT_TYPE;
    o->value.i = r;
    NEXT;
}
local_op_general:
    // The entries this one stands for.
    if (push_variable_value(Q.run.frame_pointer - e->value.pair.a)) NEXT;
    // Each push that fails stops the entry; binary_operation then pops both values and gives the
    // general result.
    if (e->main_type == C_LOCAL_LIT_OP) {
        Object lit = {LITERAL_OBJECT, INT_TYPE, 0, {0}};
        lit.value.i = e->value.pair.b;
        if (push_object(&lit)) NEXT;
    } else if (push_variable_value(Q.run.frame_pointer - e->value.pair.b)) {
        NEXT;
    }
    binary_operation(e->sub_type);
    NEXT;
op_take_args:
    if (!move_arguments(e, Q.run.frame_pointer)) {
        // Too few values: the assignments one by one, up to the one that fails.
        for (int i = 0; i < e->value.pair.b && !err(); i++) {
            // A temporary entry lets assign read the slot from value.i; slots go from pair.a
            // downward, as in move_arguments.
            CodeEntry target = {C_ASSIGN, SET_LOCAL, {0}};
            target.value.i = e->value.pair.a - i;
            assign(SET_LOCAL, &target);
        }
    }
    NEXT;
op_to_local: {
    Object* dst = Q.run.frame_pointer - e->value.pair.b;
    // The update op is sub_type's offset from ASSIGN_LOCAL.
    int op = e->sub_type - ASSIGN_LOCAL;
    int32_t v;
    bool is_int;
    if (e->main_type == C_LIT_TO_LOCAL) {
        v = e->value.pair.a;
        is_int = true;
    } else {
        Object* src = Q.run.frame_pointer - e->value.pair.a;
        is_int = is_set_integer(src);
        v = src->value.i;
    }
    if (is_int) {
        if (op == A_SET) {
            if (dst->main_type == OWNED_OBJECT && dst->data_type >= STRING_TYPE) free_object(dst);
            // The new integer is marked as a literal when its source is the entry's literal, and
            // as owned when copied from a local.
            dst->main_type = e->main_type == C_LIT_TO_LOCAL ? LITERAL_OBJECT : OWNED_OBJECT;
            dst->data_type = INT_TYPE;
            dst->value.i = v;
            NEXT;
        }
        // += and -= need the destination to be a set integer; otherwise the general path hands the
        // work to assign, which reports the mismatch.
        if (is_set_integer(dst)) {
            dst->value.i = op == A_ADD ? wrap_add(dst->value.i, v) : wrap_sub(dst->value.i, v);
            NEXT;
        }
    }
    // The general path.
    if (e->main_type == C_LIT_TO_LOCAL) {
        Object lit = {LITERAL_OBJECT, INT_TYPE, 0, {0}};
        lit.value.i = v;
        if (push_object(&lit)) NEXT;
    } else if (push_variable_value(Q.run.frame_pointer - e->value.pair.a)) {
        NEXT;
    }
    CodeEntry target = {C_ASSIGN, e->sub_type, {0}};
    target.value.i = e->value.pair.b;
    assign(e->sub_type, &target);
    NEXT;
}

check_leave:
    // A block run by this entry raised the leave flag.
    if (Q.run.leave_flag && !err()) {
        // A return or break ends this block too, keeping break_flag up for the enclosing loops; a
        // continue ends it with the flag left for loop_stops.
        if (Q.run.return_flag || Q.run.break_flag) { Q.run.break_flag = 1; return 1; }
        if (Q.run.continue_flag) return 1;
    }
    NEXT;

stopped:
    // An error stopped the block before entry e. An error block handles
    // intrinsic errors and user breaks; if it clears the error, go on with e,
    // the entry after the one that failed.
    if (error_block && (err() == INTRINSIC_ERROR || err() == USER_BREAK)) {
        // The count rises before the error block runs and clear_error lowers it, so finding it
        // unchanged afterwards means the block cleared the error. For example, a count of 0 goes
        // to 1 and back to 0 via _clear_error.
        int code = err(), count = Q.run.error_block_count;
        Q.run.error_block_count++;
        // Error_Code is zeroed so the error block itself can run; otherwise the entry loop would
        // stop at its first entry.
        Error_Code = 0;
        run_block(error_block);
        if (Q.run.error_block_count == count) {
            // A leave from inside the error block, or no entries left, ends this block instead of
            // resuming.
            if (Q.run.leave_flag || e->main_type == C_END) return 1;
            goto resume;
        }
        // Not cleared: the count and the original error are restored, and the block stops.
        Q.run.error_block_count = count;
        Error_Code = code;
    }
    return 1;
}
#undef NEXT

// Counts a running execute_block, however it ends: bodies released while
// blocks run are freed when the count is back at 0.
struct ActiveBlock {
    ActiveBlock() { Q.run.active_blocks++; }
    ~ActiveBlock() {
        if (--Q.run.active_blocks == 0) release_graveyard();
    }
    ActiveBlock(const ActiveBlock&) = delete;
    ActiveBlock& operator=(const ActiveBlock&) = delete;
};

static int execute_from(CodeEntry* block, CodeEntry* start) {
    ActiveBlock active;
    return run_entries(block, start);
}

int execute_block(CodeEntry* block) {
    // A null block sets the error and returns 1.
    if (!block) { set_error(UNKNOWN_ERROR); return 1; }
    return execute_from(block, block);
}

// ---------------------------------------------------------------- intrinsics of this unit

void clear_error() {
    // Inside an error block this lowers the count that the stopped path watches, which is what
    // clears the error; Error_Code itself was already zeroed. Outside one, there is nothing to
    // clear and the hook is not called.
    if (Q.run.error_block_count > 0) {
        Q.run.error_block_count--;
        if (Clear_Error_Hook) Clear_Error_Hook();
    } else {
        Q.run.error_block_count = 0;
    }
}

void trace_function(const char* name) {
    Qwel_Trace = 1;
    // At most 30 characters of the name are kept for trace_enter to compare against.
    snprintf(Q.run.trace_name, sizeof Q.run.trace_name, "%.30s", name);
}

// Counters only; Qwel_Trace and the trace name are left as they are.
void reset_executor_state() {
    Q.run.error_block_count = 0;
    Q.run.trace_depth = 0;
}

}  // namespace qwel
