// qwel/array.cpp -- script arrays (registered type 20): creation, element
// access through aget/aput, copying, information, sorting with a script
// comparison function, and application arrays exposed as variables.
#include "qwel/array.h"

#include <cstdlib>
#include <cstring>

#include "qwel/basic_internal.h"
#include "qwel/stdlib.h"

namespace qwel {

// ---- records ----------------------------------------------------------------

static int element_size(int type) {
    switch (type) {
    case CHAR_ELEMENT: return 1;
    case INT_ELEMENT: return (int)sizeof(int32_t);
    case FLOAT_ELEMENT: return (int)sizeof(double);
    case STRING_ELEMENT: return (int)sizeof(char*);
    default: return (int)sizeof(UserObject*);
    }
}

static void release_array(void* data) {
    Array* a = (Array*)data;
    if (a == nullptr) return;
    if (a->type == STRING_ELEMENT) {
        char** s = (char**)a->data;
        for (int i = 0; i < a->count; i++) free(s[i]);
    } else if (a->type >= 100) {
        UserObject** u = (UserObject**)a->data;
        for (int i = 0; i < a->count; i++)
            if (u[i]) free_user_object(u[i]);
    }
    if (a->flags == ARRAY_OWNS_DATA) free(a->data);
    free(a);
}

int init_array_type() { return register_class(ARRAY_TYPE, release_array, nullptr); }

UserObject* make_array(void* data, int ndims, int d0, int d1, int d2, int type_code, int flags) {
    int type;
    switch (type_code) {
    case 's': type = STRING_ELEMENT; break;
    case 'c': type = CHAR_ELEMENT; break;
    case 'f': type = FLOAT_ELEMENT; break;
    case 'i': type = INT_ELEMENT; break;
    default:
        if (type_code < 100 || type_code > 255) return nullptr;
        type = type_code;
    }
    int dims[3] = {d0 < 1 ? 1 : d0, d1 < 1 ? 1 : d1, d2 < 1 ? 1 : d2};
    if (ndims < 1 || ndims > 3) return nullptr;
    // The element count and byte size must fit the integer range.
    long long count = (long long)dims[0] * dims[1] * dims[2];
    int size = element_size(type);
    if (count > 0x7FFFFFFF / size) return nullptr;

    Array* a = (Array*)calloc(1, sizeof(Array));
    if (a == nullptr) { set_error(MALLOC_ERROR); return nullptr; }
    UserObject* u = create_user_object(ARRAY_TYPE);
    if (u == nullptr) { free(a); return nullptr; }
    if (data == nullptr) {
        // Characters are cleared too, so a script never reads stale heap bytes.
        data = calloc((size_t)count, (size_t)size);
        if (data == nullptr) { free(a); free(u); set_error(MALLOC_ERROR); return nullptr; }
        flags = ARRAY_OWNS_DATA;
    } else if (flags == ARRAY_OWNS_DATA) {
        flags = ARRAY_BORROWED;
    }
    a->type = type;
    a->ndims = ndims;
    memcpy(a->dims, dims, sizeof dims);
    a->data = data;
    a->flags = flags;
    a->count = (int)count;
    u->data = a;
    return u;
}

int make_intrinsic_array(const char* name, void* data, int type_code, int ndims,
                         int d0, int d1, int d2, int flags) {
    UserObject* u = make_array(data, ndims, d0, d1, d2, type_code, flags);
    if (u == nullptr) { qwel_error("Unable to create array."); return 0; }
    u->ref_count = 1;  // held by the variable for the rest of the program
    if (!add_name(name, u, RW_VARIABLE_KIND, ARRAY_TYPE)) {
        free_user_object(u);
        return 0;
    }
    return 1;
}

// ---- primitives ----------------------------------------------------------------

// Pops an array; anything else is released and sets a type mismatch.
static UserObject* pop_array() {
    Object o;
    if (pop_object(&o)) return nullptr;
    if (o.data_type == ARRAY_TYPE && o.main_type == OWNED_OBJECT) return o.value.u;
    free_object(&o);
    set_error(TYPE_MISMATCH);
    return nullptr;
}

// Pops an array or, instead, a string (*s set, *owned 1 when it must be freed).
static bool pop_array_or_string(UserObject** u, char** s, int* owned) {
    *u = nullptr;
    *s = nullptr;
    *owned = 0;
    Object o;
    if (pop_object(&o)) return false;
    if (o.data_type == ARRAY_TYPE && o.main_type == OWNED_OBJECT) { *u = o.value.u; return true; }
    if (o.data_type == STRING_TYPE) {
        *s = o.value.s;
        *owned = o.main_type == OWNED_OBJECT;
        return true;
    }
    free_object(&o);
    set_error(TYPE_MISMATCH);
    return false;
}

// Pops ndims indices (the last first) and gives the element number.
static bool array_index(const Array* a, int* element) {
    int index[3] = {0, 0, 0};
    for (int k = a->ndims - 1; k >= 0; k--)
        if (pop_integer(&index[k])) return false;
    for (int k = 0; k < a->ndims; k++) {
        if (index[k] < 0 || index[k] >= a->dims[k]) {
            qwel_error("Array dims out of bounds");
            return false;
        }
    }
    *element = (a->dims[1] * index[0] + index[1]) * a->dims[2] + index[2];
    return true;
}

static void push_array_element(const Array* a, int k) {
    switch (a->type) {
    case INT_ELEMENT: push_integer(((int32_t*)a->data)[k]); return;
    case FLOAT_ELEMENT: push_float(((double*)a->data)[k]); return;
    case CHAR_ELEMENT: push_integer(((unsigned char*)a->data)[k]); return;
    case STRING_ELEMENT: {
        const char* s = ((char**)a->data)[k];
        if (s == nullptr) { qwel_error("Array Element uninitialized."); return; }
        push_string(s);
        return;
    }
    }
    if (a->type >= 100) {
        UserObject* u = ((UserObject**)a->data)[k];
        if (u == nullptr) { qwel_error("Array Element uninitialized."); return; }
        push_user_object(u);
        return;
    }
    qwel_error("Internal Error in array element.");
}

// ---- intrinsics --------------------------------------------------------------------

// create_array(type code, d0[, d1[, d2]], n)
static void create_array_intrinsic() {
    int n;
    if (pop_integer(&n)) return;
    if (n < 1 || n > 3) {
        set_error(INVALID_PARAMETER);
        qwel_error("Array size not supported.");
        return;
    }
    int dims[3] = {1, 1, 1};
    for (int k = n - 1; k >= 0; k--) {
        if (pop_integer(&dims[k])) return;
        if (dims[k] < 1) { set_error(INVALID_PARAMETER); return; }
    }
    int code;
    if (pop_integer(&code)) return;
    UserObject* u = make_array(nullptr, n, dims[0], dims[1], dims[2], code, ARRAY_OWNS_DATA);
    if (u == nullptr) { qwel_error("Unable to create array."); return; }
    push_user_object(u);
}

// aget(i0[, i1[, i2]], array), or aget(i, string)
static void aget_intrinsic() {
    UserObject* u;
    char* s;
    int owned;
    if (!pop_array_or_string(&u, &s, &owned)) return;
    if (s != nullptr) {
        int i;
        if (pop_integer(&i) == 0) {
            if (i < 0 || (size_t)i > strlen(s)) {
                set_error(INVALID_PARAMETER);
                qwel_error("Array dims out of bounds");
            } else {
                push_integer((unsigned char)s[i]);
            }
        }
        if (owned) free(s);
        return;
    }
    Array* a = array_of(u);
    int k;
    if (array_index(a, &k) && Error_Code == 0) push_array_element(a, k);
    free_user_object(u);
}

// aput(value, i0[, i1[, i2]], array)
static void aput_intrinsic() {
    UserObject* u = pop_array();
    if (u == nullptr) return;
    Array* a = array_of(u);
    int k;
    if (a->flags == ARRAY_BORROWED_READ_ONLY) {
        set_error(READ_ONLY_ERROR);
    } else if (array_index(a, &k) && Error_Code == 0) {
        switch (a->type) {
        case INT_ELEMENT: {
            int v;
            if (pop_integer(&v) == 0) ((int32_t*)a->data)[k] = v;
            break;
        }
        case CHAR_ELEMENT: {
            int v;
            if (pop_integer(&v) == 0) ((unsigned char*)a->data)[k] = (unsigned char)v;
            break;
        }
        case FLOAT_ELEMENT: {
            double v;
            int was_integer, i;
            if (pop_float(&v, &was_integer, &i) == 0) ((double*)a->data)[k] = v;
            break;
        }
        case STRING_ELEMENT: {
            PoppedString v;
            if (!v.pop()) break;
            char* keep = v.owned ? v.s : copy_string(v.s);
            if (keep == nullptr) break;
            v.owned = 0;
            char** slot = &((char**)a->data)[k];
            free(*slot);
            *slot = keep;
            break;
        }
        default:
            if (a->type >= 100) {
                UserObject* v = pop_user_object(a->type);
                if (v == nullptr) break;
                UserObject** slot = &((UserObject**)a->data)[k];
                if (*slot) free_user_object(*slot);
                *slot = v;
            } else {
                qwel_error("Corrupted Array.");
            }
        }
    }
    free_user_object(u);
}

// copy_array(destination, source)
static void copy_array_intrinsic() {
    UserObject* src = pop_array();
    if (src == nullptr) return;
    UserObject* dst = pop_array();
    if (dst == nullptr) { free_user_object(src); return; }
    Array* s = array_of(src);
    Array* d = array_of(dst);
    if (d->flags == ARRAY_BORROWED_READ_ONLY) {
        set_error(READ_ONLY_ERROR);
    } else if (s->ndims != d->ndims || memcmp(s->dims, d->dims, sizeof s->dims) != 0 || s->type != d->type) {
        set_error(TYPE_MISMATCH);
    } else if (s->type == INT_ELEMENT || s->type == FLOAT_ELEMENT || s->type == CHAR_ELEMENT) {
        memmove(d->data, s->data, (size_t)s->count * (size_t)element_size(s->type));
    } else {
        qwel_error("Copy not supported for this array type.");
    }
    free_user_object(src);
    free_user_object(dst);
}

// array_info(array): pushes the element type, d0[, d1[, d2]], n
static void array_info_intrinsic() {
    UserObject* u = pop_array();
    if (u == nullptr) return;
    Array* a = array_of(u);
    push_integer(a->type);
    push_integer(a->dims[0]);
    if (a->ndims >= 2) push_integer(a->dims[1]);
    if (a->ndims == 3) push_integer(a->dims[2]);
    push_integer(a->ndims);
    free_user_object(u);
}

// init_char_array(array, string)
static void init_char_array_intrinsic() {
    PoppedString s;
    if (!s.pop()) return;
    UserObject* u = pop_array();
    if (u == nullptr) return;
    Array* a = array_of(u);
    size_t n = strlen(s.s);
    if (a->type != CHAR_ELEMENT) {
        qwel_error("Operation requires character array.");
    } else if (a->flags == ARRAY_BORROWED_READ_ONLY) {
        set_error(READ_ONLY_ERROR);
    } else if (n > (size_t)a->count) {
        qwel_error("String too big to init Array.");
    } else {
        memcpy(a->data, s.s, n);
        memset((char*)a->data + n, 0, (size_t)a->count - n);
    }
    free_user_object(u);
}

// ---- sorting -----------------------------------------------------------------------------

// The heap holds, for numeric arrays, each index together with a copy of the
// value it designates, so a comparison reads two neighbouring heap entries
// instead of two random places of the array (the sort is bound by memory
// latency otherwise). The comparison function therefore sees the values the
// array held when the sort began. Strings and instances are pushed from the
// array itself.
struct SortEntry {
    int32_t index;  // 1-based position in the array
    int32_t i;      // INT_ELEMENT, CHAR_ELEMENT value
    double f;       // FLOAT_ELEMENT value
};

static void push_entry(const Array* a, const SortEntry& e) {
    switch (a->type) {
    case INT_ELEMENT: case CHAR_ELEMENT: push_integer(e.i); return;
    case FLOAT_ELEMENT: push_float(e.f); return;
    }
    push_array_element(a, e.index - 1);
}

// One comparison: pushes the elements of x and y (x first), calls the script
// function and pops its verdict. 1: x sorts before y; 0: not; -1: failure
// (error pending).
static int sorts_before(const Array* a, NameEntry* fn, const SortEntry& x, const SortEntry& y) {
    push_entry(a, x);
    push_entry(a, y);
    if (Error_Code != 0) return -1;
    call_function(fn);
    if (Error_Code != 0) return -1;
    int verdict;
    if (pop_integer(&verdict)) return -1;
    return verdict != 0;
}

// The in-place heapsort on positions 1..n of ra (ra[0] unused): the heap is
// built from position n / 2 + 1 downwards, then the root is moved to the end
// repeatedly. Each element sinks "bottom-up": first down the path of the
// children that sort later to a leaf (one comparison per level), then back up
// to the deepest node it sorts before. That places every element exactly where
// the textbook sift-down (two comparisons per level) places it, for any
// comparison that orders consistently, with about half the script calls.
// Returns false when a comparison failed.
static bool heapsort(const Array* a, NameEntry* fn, SortEntry* ra, int n) {
    if (n < 2) return true;
    int l = (n >> 1) + 1, ir = n;
    for (;;) {
        SortEntry rra;
        if (l > 1) {
            rra = ra[--l];
        } else {
            rra = ra[ir];
            ra[ir] = ra[1];
            if (--ir == 1) { ra[1] = rra; return true; }
        }
        // Down to a leaf along the later-sorting children.
        int j = l;
        while (2 * j <= ir) {
            int c = 2 * j;
            // Fetch the next level while the script compares: the heap is
            // bigger than the cache.
            if (4 * j <= ir) __builtin_prefetch(&ra[4 * j]);
            if (c < ir) {
                int later = sorts_before(a, fn, ra[c], ra[c + 1]);
                if (later < 0) return false;
                c += later;
            }
            j = c;
        }
        // Up to the deepest node the element sorts before.
        while (j > l) {
            int c = sorts_before(a, fn, rra, ra[j]);
            if (c < 0) return false;
            if (c) break;
            j >>= 1;
        }
        // Move the path from l down to j up one level; the element goes to j.
        int depth = 0;
        for (int k = j; k > l; k >>= 1) depth++;
        int hole = l;
        for (int d = depth - 1; d >= 0; d--) {
            int next = j >> d;
            ra[hole] = ra[next];
            hole = next;
        }
        ra[hole] = rra;
    }
}

// array_sort(array, name of a script function): pushes an integer array of
// indices (from 0) that orders the array; the array itself is not changed.
static void array_sort_intrinsic() {
    PoppedString name;
    if (!name.pop()) return;
    NameEntry* fn = get_name(name.s);
    if (fn == nullptr) { qwel_error("Sort function undefined."); return; }
    if (fn->kind != FUNCTION_KIND) { qwel_error("Invalid sort function."); return; }
    UserObject* u = pop_array();
    if (u == nullptr) return;
    Array* a = array_of(u);
    if (a->flags == ARRAY_BORROWED_READ_ONLY) { set_error(READ_ONLY_ERROR); free_user_object(u); return; }
    if (a->ndims != 1) { qwel_error("Sort requires 1 dim arrays."); free_user_object(u); return; }
    int n = a->dims[0];
    UserObject* iu = make_array(nullptr, 1, n, 1, 1, 'i', ARRAY_OWNS_DATA);
    SortEntry* heap = (SortEntry*)malloc(((size_t)n + 1) * sizeof(SortEntry));
    if (iu == nullptr || heap == nullptr) {
        qwel_error("Error Creating index array.");
        if (iu) { iu->ref_count = 1; free_user_object(iu); }
        free(heap);
        free_user_object(u);
        return;
    }
    for (int k = 1; k <= n; k++) {
        SortEntry& e = heap[k];
        e.index = k;
        e.i = 0;
        e.f = 0;
        if (a->type == INT_ELEMENT) e.i = ((int32_t*)a->data)[k - 1];
        else if (a->type == CHAR_ELEMENT) e.i = ((unsigned char*)a->data)[k - 1];
        else if (a->type == FLOAT_ELEMENT) e.f = ((double*)a->data)[k - 1];
    }
    bool ok = heapsort(a, fn, heap, n);
    free_user_object(u);
    if (!ok) {
        free(heap);
        iu->ref_count = 1;
        free_user_object(iu);
        return;
    }
    int32_t* index = (int32_t*)array_of(iu)->data;
    for (int k = 1; k <= n; k++) index[k - 1] = heap[k].index - 1;
    free(heap);
    push_user_object(iu);
}

// ---- the table ---------------------------------------------------------------------------

NameEntry Array_Intrinsics[] = {
    intrinsic<create_array_intrinsic>("create_array"),
    intrinsic<aget_intrinsic>("aget"),
    intrinsic<aput_intrinsic>("aput"),
    intrinsic<array_sort_intrinsic>("array_sort"),
    intrinsic<init_char_array_intrinsic>("init_char_array"),
    intrinsic<copy_array_intrinsic>("copy_array"),
    intrinsic<array_info_intrinsic>("array_info"),
    QWEL_END_TABLE,
};

}  // namespace qwel
