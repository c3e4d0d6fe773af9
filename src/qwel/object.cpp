// qwel/object.cpp -- values: the stack and its operations, owned strings,
// registered types and their instances, conversion of a value to text.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace qwel {

// Stack_Pointer points one past the top object; the stack is empty when it equals Stack.
Object Stack[STACK_SIZE];
Object* Stack_Pointer = Stack;
// Indexed by data type; a null slot means no class is registered for that type.
TypeClass* Classes[256];
// format_float uses this text only when it holds exactly one floating conversion.
char Float_Format[16] = "%f";

// ---------------------------------------------------------------- strings

char* make_nstring(const char* s, size_t n) {
    // Copies exactly n bytes and adds a terminator, so s need not end at n.
    char* p = (char*)malloc(n + 1);
    if (!p) { Error_Code = MALLOC_ERROR; return nullptr; }
    memcpy(p, s, n);
    p[n] = 0;
    return p;
}

char* copy_string(const char* s) { return make_nstring(s, strlen(s)); }

static uint32_t string_length(const Object* o) {
    // A stored length of 0 means unknown and falls back to strlen; push_malloced_string leaves it
    // at 0.
    if (o->main_type == OWNED_OBJECT && o->length) return o->length;
    return (uint32_t)strlen(o->value.s);
}

int string_append(Object* obj, const char* text, size_t n) {
    size_t len = string_length(obj);
    // A string the object does not own is copied into a new buffer of at least 32 bytes, and the
    // original is left alone. For example, 5 + 3 + 1 = 9 gives 32.
    if (obj->main_type != OWNED_OBJECT) {
        size_t cap = len + n + 1 < 32 ? 32 : len + n + 1;
        char* p = (char*)malloc(cap);
        if (!p) { Error_Code = MALLOC_ERROR; return 1; }
        memcpy(p, obj->value.s, len);
        obj->value.s = p;
        obj->main_type = OWNED_OBJECT;
    } else if (malloc_usable_size(obj->value.s) < len + n + 1) {
        size_t cap = 2 * (len + n + 1);
        char* p = (char*)realloc(obj->value.s, cap);
        if (!p) { Error_Code = MALLOC_ERROR; return 1; }
        obj->value.s = p;
    }
    // The cached length lets later string_length calls skip strlen.
    memmove(obj->value.s + len, text, n);
    obj->value.s[len + n] = 0;
    obj->length = (uint32_t)(len + n);
    return 0;
}

// ---------------------------------------------------------------- releasing

void free_object(Object* obj) {
    // Only owned values hold memory. Marking the object unset makes a second free_object do
    // nothing.
    if (obj->main_type != OWNED_OBJECT) return;
    if (obj->data_type == STRING_TYPE) free(obj->value.s);
    else if (obj->data_type >= ARRAY_TYPE) free_user_object(obj->value.u);
    obj->main_type = UNSET_OBJECT;
}

void free_user_object(UserObject* u) {
    if (!u || u->main_type != OWNED_OBJECT) return;
    // Each stack slot or variable holding the object is one reference. The class's destroy hook
    // and the free run only when the last one goes.
    if (--u->ref_count > 0) return;
    TypeClass* c = Classes[u->data_type];
    if (c && c->destroy) c->destroy(u->data);
    free(u);
}

UserObject* create_user_object(int type) {
    if (type < ARRAY_TYPE || type > 255) return nullptr;
    if (!Classes[type]) { qwel_error("Type not registered."); return nullptr; }
    // ref_count starts at 0; push_user_object raises it to 1 when the object first lands on the
    // stack.
    UserObject* u = (UserObject*)calloc(1, sizeof(UserObject));
    if (!u) { Error_Code = MALLOC_ERROR; return nullptr; }
    u->main_type = OWNED_OBJECT;
    u->data_type = (uint8_t)type;
    return u;
}

// ---------------------------------------------------------------- stack

void set_error(int code) {
    // Keeps the first error, so later failures do not overwrite it.
    if (Error_Code == 0) Error_Code = code;
}

int stack_depth() { return (int)(Stack_Pointer - Stack); }

Object* stack_top(int depth) {
    // Depth 0 is the top; out-of-range depths give null.
    if (depth < 0 || depth >= stack_depth()) return nullptr;
    return Stack_Pointer - 1 - depth;
}

int push_object(const Object* obj) {
    // The object is copied as it stands, so ownership of any string or user object passes to the
    // stack slot.
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); return 1; }
    *Stack_Pointer++ = *obj;
    return 0;
}

int pop_object(Object* obj) {
    if (Stack_Pointer <= Stack) {
        set_error(STACK_UNDERFLOW);
        // Marked unset so a caller that frees obj after a failed pop frees nothing.
        obj->main_type = UNSET_OBJECT;
        return 1;
    }
    *obj = *--Stack_Pointer;
    return 0;
}

int pop_basic_object(Object* obj) {
    if (pop_object(obj)) return 1;
    // Array and user types are rejected. The popped value is released first so its reference is
    // not lost.
    if (obj->data_type >= ARRAY_TYPE) {
        free_object(obj);
        Error_Code = TYPE_MISMATCH;
        return 1;
    }
    return 0;
}

int pop_integer(int* i) {
    Object o;
    if (pop_object(&o)) return 1;
    if (o.data_type != INT_TYPE) {
        free_object(&o);
        set_error(TYPE_MISMATCH);
        return 1;
    }
    *i = o.value.i;
    return 0;
}

int pop_float(double* f, int* was_integer, int* integer) {
    Object o;
    if (pop_object(&o)) return 1;
    if (o.data_type == FLOAT_TYPE) {
        *f = o.value.f;
        if (was_integer) *was_integer = 0;
        return 0;
    }
    if (o.data_type == INT_TYPE) {
        if (integer) *integer = o.value.i;
        *f = (double)o.value.i;
        if (was_integer) *was_integer = 1;
        return 0;
    }
    free_object(&o);
    // Overwrites any earlier error, unlike set_error.
    Error_Code = TYPE_MISMATCH;
    return 1;
}

// On success the caller must free the string when must_free is set. Otherwise the string is not
// the caller's to free.
int pop_string(char** s, int* must_free) {
    Object o;
    if (pop_object(&o)) return 1;
    if (o.data_type != STRING_TYPE) {
        free_object(&o);
        set_error(TYPE_MISMATCH);
        return 1;
    }
    *s = o.value.s;
    *must_free = o.main_type == OWNED_OBJECT;
    return 0;
}

UserObject* pop_user_object(int type) {
    Object o;
    if (pop_object(&o)) return nullptr;
    // On success the stack's reference passes to the caller without changing ref_count.
    if (o.data_type != type || type < ARRAY_TYPE) {
        free_object(&o);
        set_error(TYPE_MISMATCH);
        return nullptr;
    }
    return o.value.u;
}

int push_integer(int i) {
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); return 1; }
    Object* o = Stack_Pointer++;
    o->main_type = OWNED_OBJECT;
    o->data_type = INT_TYPE;
    o->value.i = i;
    return 0;
}

int push_float(double f) {
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); return 1; }
    Object* o = Stack_Pointer++;
    o->main_type = OWNED_OBJECT;
    o->data_type = FLOAT_TYPE;
    o->value.f = f;
    return 0;
}

int push_nstring(const char* s, size_t n) {
    // Overflow is checked before copying, so a full stack allocates nothing.
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); return 1; }
    char* p = make_nstring(s, n);
    if (!p) return 1;
    Object* o = Stack_Pointer++;
    o->main_type = OWNED_OBJECT;
    o->data_type = STRING_TYPE;
    o->length = (uint32_t)n;
    o->value.s = p;
    return 0;
}

int push_string(const char* s) { return push_nstring(s, strlen(s)); }

int push_malloced_string(char* s) {
    // Takes ownership of s, which is freed here on overflow. The length stays 0, so string_length
    // measures it with strlen.
    if (!s) { Error_Code = MALLOC_ERROR; return 1; }
    if (Stack_Pointer >= Stack + STACK_SIZE) {
        free(s);
        set_error(STACK_OVERFLOW);
        return 1;
    }
    Object* o = Stack_Pointer++;
    o->main_type = OWNED_OBJECT;
    o->data_type = STRING_TYPE;
    o->length = 0;
    o->value.s = s;
    return 0;
}

int push_user_object(UserObject* u) {
    if (Stack_Pointer >= Stack + STACK_SIZE) { set_error(STACK_OVERFLOW); return 1; }
    // The new slot counts as one reference, released by free_object.
    u->ref_count++;
    Object* o = Stack_Pointer++;
    o->main_type = u->main_type;
    o->data_type = u->data_type;
    o->value.u = u;
    return 0;
}

// Pops a count k, reverses the top k + extra objects in place, and returns the lowest of them.
// With a b c d and 2 on top, extra 1 pops the 2, turns b c d into d c b, and returns the slot
// holding d.
Object* reverse_stack(int extra) {
    int k;
    if (pop_integer(&k)) return nullptr;
    int n = k + extra;
    // Checked after the count is popped, so the depth does not include it.
    if (n < 0 || n > stack_depth()) { set_error(STACK_UNDERFLOW); return nullptr; }
    Object* lo = Stack_Pointer - n;
    for (Object *a = lo, *b = Stack_Pointer - 1; a < b; a++, b--) {
        Object t = *a;
        *a = *b;
        *b = t;
    }
    return lo;
}

int push_variable_value(Object* var) {
    switch (var->main_type) {
    case UNSET_OBJECT:
        qwel_error("Variable uninitialized.");
        return 1;
    case OWNED_OBJECT:
        if (var->data_type == STRING_TYPE) {
            // A string is pushed as a fresh copy, so the variable keeps its own buffer.
            return push_nstring(var->value.s, string_length(var));
        }
        if (var->data_type == REF_TYPE) break;
        // User objects are shared: the new slot adds a reference instead of copying.
        if (var->data_type >= ARRAY_TYPE) return push_user_object(var->value.u);
        return push_object(var);
    default:
        if (var->data_type == REF_TYPE) break;
        return push_object(var);
    }
    // A reference is executed as if its name were written here.
    NameEntry* e = var->value.n;
    if (!e) { qwel_error("Object Ptr is Nil!"); return 1; }
    // A one-entry block naming the referenced entry, run through execute_block.
    CodeEntry code[2] = {};
    code[0].main_type = e->kind;
    code[0].sub_type = e->arg_type;
    code[0].value.n = e;
    if (e->kind == LOCAL_KIND) return 1;   // references never name locals
    // A variable may refer to itself: bound the chain like calls.
    if (Q.run.call_depth >= MAX_CALL_DEPTH) {
        qwel_error("Local Variable Stack Overflow!");
        return 1;
    }
    Q.run.call_depth++;
    execute_block(code);
    Q.run.call_depth--;
    // Returns 1 when the referenced code left an error.
    return Error_Code != 0;
}

// ---------------------------------------------------------------- types

static void destroy_nothing(void*) {}

int register_class(int type, DestroyFn destroy, ToStringFn to_string) {
    // Each type can be registered once; a second registration returns 0 and keeps the first class.
    if (type < 0 || type > 255 || Classes[type]) return 0;
    TypeClass* c = (TypeClass*)calloc(1, sizeof(TypeClass));
    if (!c) return 0;
    // destroy is never null; a do-nothing function fills in for a missing one.
    c->destroy = destroy ? destroy : destroy_nothing;
    c->to_string = to_string;
    Classes[type] = c;
    return 1;
}

// Appends at the tail of the type's list, keeping registration order.
static BinaryOpNode* append_node(int type, int other, BinaryOpFn fn) {
    BinaryOpNode* n = (BinaryOpNode*)calloc(1, sizeof(BinaryOpNode));
    if (!n) return nullptr;
    n->other_type = (uint8_t)other;
    n->fn = fn;
    BinaryOpNode** p = &Classes[type]->binary_ops;
    while (*p) p = &(*p)->next;
    *p = n;
    return n;
}

static void unlink_node(int type, BinaryOpNode* node) {
    BinaryOpNode** p = &Classes[type]->binary_ops;
    while (*p && *p != node) p = &(*p)->next;
    // Unlinks the node only if it is found; it is freed either way.
    if (*p) *p = node->next;
    free(node);
}

int register_binary_op(int type_a, int type_b, BinaryOpFn fn) {
    if (type_a < 0 || type_a > 255 || type_b < 0 || type_b > 255) return 0;
    if (!Classes[type_a] || !Classes[type_b]) return 0;
    // Registered under both types so either operand order finds the function. If the second
    // registration fails, the first is undone, so neither list holds half a pair.
    BinaryOpNode* a = append_node(type_a, type_b, fn);
    if (!a) return 0;
    // A same-type pair needs only one node.
    if (type_a == type_b) return 1;
    if (!append_node(type_b, type_a, fn)) {
        unlink_node(type_a, a);
        return 0;
    }
    return 1;
}

int register_unary_op(int type, UnaryOpFn fn) {
    if (type < 0 || type > 255 || !Classes[type]) return 0;
    Classes[type]->unary_op = fn;
    return 1;
}

// ---------------------------------------------------------------- text

// Accepts text with exactly one conversion: % [flags] [width] [.precision]
// then one of e E f g G (and any number of "%%").
static bool float_format_ok(const char* f) {
    int conversions = 0;
    for (const char* p = f; *p; p++) {
        if (*p != '%') continue;
        // "%.3f" passes, "%d" and "%f%f" fail, and "100%%" adds no conversion.
        p++;
        if (*p == '%') continue;
        while (*p && strchr("-+ #0", *p)) p++;
        while (*p >= '0' && *p <= '9') p++;
        if (*p == '.') { p++; while (*p >= '0' && *p <= '9') p++; }
        if (!*p || !strchr("eEfgG", *p)) return false;
        conversions++;
    }
    return conversions == 1;
}

void format_float(char* buf, size_t size, double f) {
    // An unchecked format could make snprintf read an argument of the wrong type, so any other
    // format falls back to "%f".
    const char* fmt = float_format_ok(Float_Format) ? Float_Format : "%f";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(buf, size, fmt, f);
#pragma GCC diagnostic pop
}

// Returns a newly allocated string, or null if allocation fails. Unset values, and types without a
// to_string result, give "?".
char* value_to_string(const Object* obj) {
    char buf[244];
    if (obj->main_type == UNSET_OBJECT) return copy_string("?");
    switch (obj->data_type) {
    case STRING_TYPE:
        return copy_string(obj->value.s);
    case INT_TYPE:
        snprintf(buf, sizeof buf, "%d", (int)obj->value.i);
        return copy_string(buf);
    case FLOAT_TYPE:
        format_float(buf, sizeof buf, obj->value.f);
        return copy_string(buf);
    default:
        if (obj->data_type >= ARRAY_TYPE) {
            TypeClass* c = Classes[obj->data_type];
            if (c && c->to_string) {
                // The class's string is returned without a copy, unlike the other cases.
                char* s = c->to_string(obj->value.u->data);
                if (s) return s;
            }
        }
        return copy_string("?");
    }
}

}  // namespace qwel
