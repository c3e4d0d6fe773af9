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

static void setbuf_intrinsic(char* name) { setbuf(name); }
static char* whatbuf_intrinsic() { return CBuf->name; }
static void insbuf_intrinsic(char* name) { insbuf(name); }
static void bury_buffer_intrinsic(char* name) { bury_buffer(name); }
static int bufferp_intrinsic(char* name) { return bufferp(name); }
static void delbuf_intrinsic(char* name) { delbuf(name); }
static void sw2buf_intrinsic(char* name) { sw2buf(name); }
static void replace_intrinsic(char* old_text, char* new_text) { replace(old_text, new_text); }

static void getbuf_info_intrinsic() {
    push_string(CBuf->file);
    push_string(CBuf->dir);
    push_string(CBuf->name);
    push_integer(CBuf->flags);
}

static void setbuf_info_intrinsic(char* file, char* dir, char* name, int* flags) {
    setbuf_info(file, dir, name, *flags);
}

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
    QWEL_INTRINSIC("setbuf", setbuf_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("whatbuf", whatbuf_intrinsic, 0, STRING_TYPE),
    QWEL_INTRINSIC("getbuf_info", getbuf_info_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("setbuf_info", setbuf_info_intrinsic, 4, VOID_TYPE),
    QWEL_INTRINSIC("insbuf", insbuf_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("bury_buffer", bury_buffer_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("bufferp", bufferp_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("buffer_list", buffer_list_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("delbuf", delbuf_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("sw2buf", sw2buf_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("replace", replace_intrinsic, 2, VOID_TYPE),
    QWEL_END_TABLE,
};

// ---- marks, regions, narrowing, rectangles ---------------------------------

static void del_region_intrinsic() { del_region(); }
static void check_region_intrinsic(int* push) { check_region(*push); }
static void narrow_intrinsic() { narrow(); }
static void widen_intrinsic() { widen(); }
static void copy_region_intrinsic(char* name) { copy_region_to_named(name); }
static void blank_rect_intrinsic() { blank_rect(); }
static void copy_rect_intrinsic() { copy_rect(); }
static void insert_rect_intrinsic() { insert_rect(); }
static void kill_rect_intrinsic() { kill_rect(); }
static void open_rect_intrinsic() { open_rect(); }

// The interpreter copies a string result; the region's copy is kept until
// the next call so that it is freed without a copy of its own.
static char* bufsubstr_intrinsic() {
    static char* last = nullptr;
    free(last);
    last = region_to_string(nullptr);
    return last;
}

// ---- user marks --------------------------------------------------------------

static void destroy_user_mark(void* data) { free_user_mark(static_cast<UserMark*>(data)); }

int register_user_mark_type() { return register_class(USER_MARK_TYPE, destroy_user_mark, nullptr); }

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
    UserObject* u = pop_user_object(USER_MARK_TYPE);
    if (!u) return;
    op(static_cast<UserMark*>(u->data));
    free_user_object(u);
}

static void goto_user_mark_intrinsic() { with_user_mark(goto_user_mark); }
static void move_user_mark_intrinsic() { with_user_mark(move_user_mark); }

static char* user_mark_buffer_intrinsic() {
    static char name[BUFFER_NAME_SIZE];
    name[0] = 0;
    with_user_mark([](UserMark* um) {
        const char* s = user_mark_buffer(um);
        snprintf(name, sizeof name, "%s", s);
    });
    return name;
}

NameEntry Mox_Region_Intrinsics[] = {
    QWEL_INTRINSIC("del_region", del_region_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("bufsubstr", bufsubstr_intrinsic, 0, STRING_TYPE),
    QWEL_INTRINSIC("dupmark", dupmark, 0, INT_TYPE),
    QWEL_INTRINSIC("markp", markp, 0, INT_TYPE),
    QWEL_INTRINSIC("check_region", check_region_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("narrow", narrow_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("widen", widen_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("copy_region", copy_region_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("blank_rect", blank_rect_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("copy_rect", copy_rect_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("insert_rect", insert_rect_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("kill_rect", kill_rect_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("open_rect", open_rect_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("create_user_mark", create_user_mark_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("goto_user_mark", goto_user_mark_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("move_user_mark", move_user_mark_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("user_mark_buffer", user_mark_buffer_intrinsic, 0, STRING_TYPE),
    QWEL_END_TABLE,
};

} // namespace mox
