// qwel/array.h -- script arrays: up to three dimensions of characters,
// integers, floats, strings or instances of one registered type. An array is
// the registered type 20 (ARRAY_TYPE): reference counted, passed by reference.
// The script intrinsics (create_array, aget, aput, copy_array, array_info,
// array_sort, init_char_array) are the part Array_Intrinsics of "_Basic".
#pragma once

#include <cstdint>

#include "qwel/qwel.h"

namespace qwel {

// Element types (Array.type); a registered type number >= 100 is an array of
// references to instances of that type.
constexpr int CHAR_ELEMENT = 4;     // 1 byte
constexpr int INT_ELEMENT = 2;      // int32_t
constexpr int FLOAT_ELEMENT = 3;    // double
constexpr int STRING_ELEMENT = 10;  // char*, owned by the array, null = never set

// Array.flags
constexpr int ARRAY_OWNS_DATA = 0;
constexpr int ARRAY_BORROWED = 14;           // data belongs to the application
constexpr int ARRAY_BORROWED_READ_ONLY = 15; // as 14, and scripts may not change it

struct Array {
    int type;        // CHAR_ELEMENT, INT_ELEMENT, FLOAT_ELEMENT, STRING_ELEMENT or a type >= 100
    int ndims;       // 1..3
    int dims[3];     // size of each dimension, >= 1; unused ones are 1
    void* data;      // the elements, row-major
    int flags;       // ARRAY_OWNS_DATA, ARRAY_BORROWED or ARRAY_BORROWED_READ_ONLY
    int count;       // dims[0] * dims[1] * dims[2]
};

// A new type-20 instance (reference count 0) wrapping data (or, with data
// null, newly allocated elements: zeroed, except characters). type_code is
// the creation code: 'c', 'i', 'f', 's' or a registered type >= 100. Null on
// a bad code, a size that does not fit, or no memory.
UserObject* make_array(void* data, int ndims, int d0, int d1, int d2, int type_code, int flags);

// Exposes application memory to scripts as the read-write intrinsic variable
// `name` of type 20 (flags ARRAY_BORROWED, or ARRAY_BORROWED_READ_ONLY to
// refuse script changes). The array lives for the rest of the program.
// Example, the editor's 256-byte translation table:
//   make_intrinsic_array("TRANSLATE_ARRAY", Translate_Table, 'c', 1, 256, 0, 0, ARRAY_BORROWED);
// 1 ok, 0 failure (reported).
int make_intrinsic_array(const char* name, void* data, int type_code, int ndims,
                         int d0, int d1, int d2, int flags);

// The Array record of an instance on the stack (data type 20), or null.
inline Array* array_of(UserObject* u) { return u ? (Array*)u->data : nullptr; }

}  // namespace qwel
