// text/usermark.cpp -- user-mark records: creation at the point, the moves
// scripts ask for, and what happens to them when their buffer goes away.
#include "text/usermark.h"

#include "platform/messages.h"
#include "text/region.h"

#include <cstdlib>

namespace mox {

static void set_from_point(Mark* m) {
    m->line = CLine;
    m->point = Point;
    m->n = LineNum + CBuf->nup;
}

UserMark* new_user_mark() {
    auto* um = static_cast<UserMark*>(calloc(1, sizeof(UserMark)));
    if (!um) return nullptr;
    set_from_point(&um->mark);
    um->mark.flags = 0;
    um->buffer = CBuf;
    um->mark.next = CBuf->user_marks;
    CBuf->user_marks = &um->mark;
    return um;
}

void free_user_mark(UserMark* um) {
    if (!um) return;
    if (!(um->mark.flags & MARK_INVALID)) {
        for (Mark** p = &um->buffer->user_marks; *p; p = &(*p)->next) {
            if (*p == &um->mark) {
                *p = um->mark.next;
                break;
            }
        }
    }
    free(um);
}

// The checks shared by goto and move: 1 when the mark may be used in CBuf.
static int usable(const UserMark* um) {
    if (um->mark.flags & MARK_INVALID) {
        error("Mark is invalid.");
        return 0;
    }
    if (um->buffer != CBuf) {
        error("Mark not in buffer.");
        return 0;
    }
    return 1;
}

int goto_user_mark(UserMark* um) {
    if (!usable(um)) return 0;
    goto_mark(&um->mark);
    return 1;
}

int move_user_mark(UserMark* um) {
    if (!usable(um)) return 0;
    set_from_point(&um->mark);
    return 1;
}

const char* user_mark_buffer(UserMark* um) {
    if (um->mark.flags & MARK_INVALID) {
        error("Mark is invalid.");
        return "";
    }
    return um->buffer->name;
}

void invalidate_user_marks(Buffer* b) {
    Mark* m = b->user_marks;
    while (m) {
        Mark* next = m->next;
        m->flags |= MARK_INVALID;
        m->next = nullptr;
        m = next;
    }
    b->user_marks = nullptr;
}

} // namespace mox
