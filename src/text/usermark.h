// text/usermark.h -- user marks: positions that scripts hold as values. The
// record follows the text like every other mark while its buffer lives; when
// the buffer is deleted it becomes invalid but stays allocated until the last
// script value referring to it goes.
#pragma once
#include "text/buffer.h"

namespace mox {

// ---- records ---------------------------------------------------------------

struct UserMark {
    Mark mark;      // first, so the buffer's user_marks list links the records; MARK_INVALID once the buffer is gone
    Buffer* buffer; // the buffer it belongs to (dangling once invalid: never followed then)
};

constexpr int USER_MARK_TYPE = 128; // the interpreter's type number of user-mark values

// ---- operations ------------------------------------------------------------

UserMark* new_user_mark();            // at the point of CBuf, linked into its list; null when out of memory
void free_user_mark(UserMark* um);    // unlinks a valid record from its buffer, frees it
int goto_user_mark(UserMark* um);     // 1 moved; 0 after "Mark is invalid." or "Mark not in buffer."
int move_user_mark(UserMark* um);     // sets it to the point; 0 after the same errors
const char* user_mark_buffer(UserMark* um); // its buffer's name; "" (and "Mark is invalid.") when invalid

} // namespace mox
