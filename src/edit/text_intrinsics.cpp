// edit/text_intrinsics.cpp -- the table "Mox" entries of the buffer list,
// marks, regions, narrowing, rectangles and user marks, and the user-mark
// value type (128) of the interpreter.
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "edit/buflist.h"
#include "edit/rect.h"
#include "text/region.h"
#include "text/usermark.h"

#include <cstdio>
#include <cstdlib>

namespace mox {

using namespace qwel;

// ---- buffers ---------------------------------------------------------------

static const char* whatbuf_intrinsic() { return CBuf->name; }

// The flags are pushed last, so they are on top of the stack and a script pops them first, then
// name, dir and file.
static void getbuf_info_intrinsic() {
    push_string(CBuf->file);
    push_string(CBuf->dir);
    push_string(CBuf->name);
    push_integer(CBuf->flags);
}

// The buffer list is circular: the walk starts and stops at CBuf, so each buffer is named once and
// the current one comes first. With three buffers, the stack gets three names and then 3. If a
// push fails, the function returns at once with no count, and the names already pushed stay on the
// stack.
static void buffer_list_intrinsic() {
    int n = 0;
    Buffer* b = CBuf;
    do {
        if (push_string(b->name)) return;
        n++;
        b = b->next;
    } while (b != CBuf);
    push_integer(n);
}

NameEntry Mox_Buffer_Intrinsics[] = {
    intrinsic<setbuf, VOID_TYPE>("setbuf"),
    intrinsic<whatbuf_intrinsic>("whatbuf"),
    intrinsic<getbuf_info_intrinsic>("getbuf_info"),
    intrinsic<setbuf_info>("setbuf_info"),
    intrinsic<insbuf, VOID_TYPE>("insbuf"),
    intrinsic<bury_buffer>("bury_buffer"),
    intrinsic<bufferp>("bufferp"),
    intrinsic<buffer_list_intrinsic>("buffer_list"),
    intrinsic<delbuf, VOID_TYPE>("delbuf"),
    intrinsic<sw2buf, VOID_TYPE>("sw2buf"),
    intrinsic<replace>("replace"),
    QWEL_END_TABLE,
};

// ---- marks, regions, narrowing, rectangles ---------------------------------

// The interpreter copies a string result; the region's copy is kept until
// the next call so that it is freed without a copy of its own.
static char* bufsubstr_intrinsic() {
    // The previous copy is freed before the new one is made; on the first call last is null, and
    // free(nullptr) does nothing. A result stays valid only until the next bufsubstr.
    static char* last = nullptr;
    free(last);
    last = region_to_string(nullptr);
    return last;
}

// ---- user marks --------------------------------------------------------------

static void destroy_user_mark(void* data) { free_user_mark(static_cast<UserMark*>(data)); }

// destroy_user_mark is the class's destructor, so the interpreter frees the UserMark when it drops
// a user-mark value.
int register_user_mark_type() { return register_class(USER_MARK_TYPE, destroy_user_mark, nullptr); }

// Each failure releases what was made before it: a failed mark allocation frees u and sets
// MALLOC_ERROR, and a failed push frees both the mark and u.
static void create_user_mark_intrinsic() {
    UserObject* u = create_user_object(USER_MARK_TYPE);
    if (!u) return;
    auto* um = new_user_mark();
    if (!um) {
        free(u);
        Error_Code = MALLOC_ERROR;
        return;
    }
    u->data = um;
    if (push_user_object(u)) {
        free_user_mark(um);
        free(u);
    }
}

// Pops a user mark, runs op on it and releases the value.
template <typename F>
static void with_user_mark(F op) {
    // When the top of the stack is not a user mark, the pop fails and op never runs.
    UserObject* u = pop_user_object(USER_MARK_TYPE);
    if (!u) return;
    op(static_cast<UserMark*>(u->data));
    // The value is released right after op returns, so op must not keep the UserMark.
    free_user_object(u);
}

static void goto_user_mark_intrinsic() { with_user_mark(goto_user_mark); }
static void move_user_mark_intrinsic() { with_user_mark(move_user_mark); }

static char* user_mark_buffer_intrinsic() {
    // name is cleared on each call, so a failed pop yields an empty string. snprintf cuts a longer
    // buffer name down to BUFFER_NAME_SIZE - 1 bytes.
    static char name[BUFFER_NAME_SIZE];
    name[0] = 0;
    with_user_mark([](UserMark* um) {
        const char* s = user_mark_buffer(um);
        snprintf(name, sizeof name, "%s", s);
    });
    return name;
}

NameEntry Mox_Region_Intrinsics[] = {
    intrinsic<del_region, VOID_TYPE>("del_region"),
    intrinsic<bufsubstr_intrinsic>("bufsubstr"),
    intrinsic<dupmark>("dupmark"),
    intrinsic<markp>("markp"),
    intrinsic<check_region, VOID_TYPE>("check_region"),
    intrinsic<narrow, VOID_TYPE>("narrow"),
    intrinsic<widen, VOID_TYPE>("widen"),
    intrinsic<copy_region_to_named, VOID_TYPE>("copy_region"),
    intrinsic<blank_rect, VOID_TYPE>("blank_rect"),
    intrinsic<copy_rect, VOID_TYPE>("copy_rect"),
    intrinsic<insert_rect, VOID_TYPE>("insert_rect"),
    intrinsic<kill_rect, VOID_TYPE>("kill_rect"),
    intrinsic<open_rect, VOID_TYPE>("open_rect"),
    intrinsic<create_user_mark_intrinsic>("create_user_mark"),
    intrinsic<goto_user_mark_intrinsic>("goto_user_mark"),
    intrinsic<move_user_mark_intrinsic>("move_user_mark"),
    intrinsic<user_mark_buffer_intrinsic>("user_mark_buffer"),
    QWEL_END_TABLE,
};

} // namespace mox
