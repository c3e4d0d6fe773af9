// text/buffer.cpp -- the point globals, the buffer ring, buffer naming and
// lookup, selection, erasure, line positioning and the mark and spot stacks.
#include "text/buffer.h"

#include "platform/messages.h"
#include "text/insdel.h"
#include "text/region.h"
#include "text/undo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>

namespace mox {

Buffer* CBuf = nullptr;
Line* CLine = nullptr;
int Point = 0;
int LineNum = 0;
int Max_LineNum = 0;

int TAB = 8;
int TAB_DEFAULT = 8;
int SELECTIVE_DISPLAY = 0;
Keymap* Default_Buffer_Keymap = nullptr;
Syntax_Table* Default_Syntax_Table = nullptr;

static void copy_bounded(char* dst, const char* src, size_t size) {
    size_t n = strnlen(src, size - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

// ---- simple point motions --------------------------------------------------

int eol_offset() {
    if (!CLine || CLine->len == 0) return 0;
    if (CBuf != Mini_Buffer && line_ends_in_newline(CLine)) return CLine->len - 1;
    return CLine->len;
}

int step_line(int direction) {
    Line* to = direction > 0 ? (CLine == CBuf->last_line ? nullptr : CLine->next)
                             : (CLine == CBuf->first_line ? nullptr : CLine->prev);
    if (!to) return 0;
    CLine = to;
    LineNum += direction > 0 ? 1 : -1;
    Point = 0;
    return 1;
}

void text_bob() {
    CLine = CBuf->first_line;
    Point = 0;
    LineNum = 1;
}

void text_eob() {
    CLine = CBuf->last_line;
    LineNum = Max_LineNum;
    Point = eol_offset();
}

// Line motions as the script primitives do them: moving up skips empty lines
// and ends at the end of the line reached; moving down ends at its start.
static int lines_up(int n) {
    int count = 0;
    Point = 0;
    while (count < n && CLine->prev) {
        CLine = CLine->prev;
        if (CLine->len == 0 && CLine->prev) continue;
        count++;
    }
    if (count) Point = eol_offset();
    LineNum -= count;
    return count;
}

int lines_down(int n) {
    int count = 0;
    while (count < n && CLine->next) {
        CLine = CLine->next;
        count++;
    }
    if (count) Point = 0;
    LineNum += count;
    return count;
}

// ---- the name index -------------------------------------------------------

// Every buffer is filed under its name with the letters A-Z folded, so that
// finding a name (exactly or ignoring case) looks at the few buffers of one
// key instead of walking the ring.
static std::unordered_multimap<std::string, Buffer*> Name_Index;
// For a stem given to uniquely_name_buffer: every suffix below this number
// was taken when last looked at (forgotten whenever a name goes away).
static std::unordered_map<std::string, int> Suffix_Hint;

static std::string folded(const char* name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

static void index_remove(Buffer* b) {
    auto range = Name_Index.equal_range(folded(b->name));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == b) { Name_Index.erase(it); break; }
    if (b->name[0]) Suffix_Hint.clear();
}

void set_buffer_name(Buffer* b, const char* name) {
    index_remove(b);
    copy_bounded(b->name, name, sizeof b->name);
    Name_Index.emplace(folded(b->name), b);
}

// ---- buffers ---------------------------------------------------------------

Buffer* make_buffer() {
    auto* b = static_cast<Buffer*>(calloc(1, sizeof(Buffer)));
    if (!b) exit_error("make_buffer: malloc error");
    b->keymap = Default_Buffer_Keymap;
    b->file_time = time(nullptr);
    b->tab = TAB_DEFAULT;
    b->abbrev_table = -1;
    b->flags = 0; // new buffers write LF line ends on this system
    b->syntax_table = Default_Syntax_Table;
    Name_Index.emplace("", b);
    if (!CBuf) {
        b->next = b->prev = b;
    } else {
        b->next = CBuf;
        b->prev = CBuf->prev;
        CBuf->prev->next = b;
        CBuf->prev = b;
    }
    return b;
}

// The first buffer in recency order (from CBuf) for which want(b) holds,
// among the buffers filed under the key of name.
template <class Want>
static Buffer* first_filed(const char* name, Want want) {
    auto range = Name_Index.equal_range(folded(name));
    Buffer* found = nullptr;
    int count = 0;
    for (auto it = range.first; it != range.second; ++it)
        if (want(it->second)) { found = it->second; count++; }
    if (count <= 1) return found;
    // Several (names made equal through setbuf_info): the ring decides.
    Buffer* b = CBuf;
    do {
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == b && want(b)) return b;
        b = b->next;
    } while (b != CBuf);
    return found;
}

static bool name_taken(const char* name) {
    return first_filed(name, [name](Buffer* b) { return b != CBuf && strcmp(b->name, name) == 0; }) != nullptr;
}

void uniquely_name_buffer(const char* name) {
    set_buffer_name(CBuf, "");
    char stem[BUFFER_NAME_STEM + 1];
    copy_bounded(stem, name, sizeof stem);
    char candidate[64];
    strcpy(candidate, stem);
    int i = 1;
    if (name_taken(candidate)) {
        auto hint = Suffix_Hint.find(stem);
        if (hint != Suffix_Hint.end()) i = hint->second;
        for (;; i++) {
            // A suffix that would not fit shortens the stem, so that the name
            // stays within the 49 characters a buffer name holds.
            char suffix[16];
            int sl = snprintf(suffix, sizeof suffix, "<%d>", i);
            int keep = static_cast<int>(strlen(stem));
            if (keep + sl > BUFFER_NAME_SIZE - 1) keep = BUFFER_NAME_SIZE - 1 - sl;
            snprintf(candidate, sizeof candidate, "%.*s%s", keep, stem, suffix);
            if (!name_taken(candidate)) break;
        }
    }
    set_buffer_name(CBuf, candidate);
    if (i > 1 || strcmp(candidate, stem) != 0) Suffix_Hint[stem] = i + 1;
}

Buffer* find_buffer(const char* name) {
    if (!CBuf) return nullptr;
    if (Buffer* b = first_filed(name, [name](Buffer* x) { return strcmp(x->name, name) == 0; })) return b;
    // Every buffer under the key has the name but for the case of A-Z.
    return first_filed(name, [](Buffer*) { return true; });
}

int buffer_exists(Buffer* b) {
    if (!CBuf || !b) return 0;
    Buffer* x = CBuf;
    do {
        if (x == b) return 1;
        x = x->next;
    } while (x != CBuf);
    return 0;
}

Buffer* find_file_buffer(const char* path) {
    if (!CBuf) return nullptr;
    const char* slash = strrchr(path, '/');
    size_t dirlen = slash ? static_cast<size_t>(slash - path + 1) : 0;
    const char* file = path + dirlen;
    Buffer* b = CBuf;
    do {
        // File names differ by case on this system: compare them exactly.
        if (strlen(b->dir) == dirlen && strncmp(b->dir, path, dirlen) == 0 &&
            strcmp(b->file, file) == 0)
            return b;
        b = b->next;
    } while (b != CBuf);
    return nullptr;
}

void move_before_current(Buffer* b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    b->next = CBuf;
    b->prev = CBuf->prev;
    CBuf->prev->next = b;
    CBuf->prev = b;
}

int select_buffer(Buffer* b) {
    CBuf->line = CLine;
    CBuf->point = Point;
    CBuf->linenum = LineNum;
    CBuf->max_linenum = Max_LineNum;
    CBuf->tab = TAB;
    CBuf->sel_display = SELECTIVE_DISPLAY;
    if (b == CBuf) return 0;
    // Move b to just before CBuf, then make it current: it comes first in
    // recency order and the previous buffer second.
    move_before_current(b);
    CBuf = b;
    CLine = b->line;
    Point = b->point;
    TAB = b->tab;
    SELECTIVE_DISPLAY = b->sel_display;
    LineNum = b->linenum;
    Max_LineNum = b->max_linenum;
    if (!CLine) {
        add_line_after(25);
        Point = 0;
    }
    b->line = CLine;
    b->point = Point;
    return 1;
}

void set_buffer_file(const char* dir, const char* file) {
    copy_bounded(CBuf->dir, dir ? dir : "", sizeof CBuf->dir);
    if (!file || !*file) {
        char* slash = strrchr(CBuf->dir, '/');
        const char* f = slash ? slash + 1 : CBuf->dir;
        char tmp[PATH_SIZE];
        copy_bounded(tmp, f, sizeof tmp);
        copy_bounded(CBuf->file, tmp, sizeof CBuf->file);
        if (slash) slash[1] = 0;
        else CBuf->dir[0] = 0;
    } else {
        copy_bounded(CBuf->file, file, sizeof CBuf->file);
    }
    uniquely_name_buffer(CBuf->file);
}

bool refuse_read_only(const Buffer* b) {
    if (!(b->flags & READ_ONLY)) return false;
    error("Buffer is read only!");
    return true;
}

void mark_buffer_modified(int flag) {
    if (!flag) { CBuf->flags &= ~BUFFER_MODIFIED; return; }
    if (CBuf->flags & BUFFER_MODIFIED) return;
    CBuf->modified_time = time(nullptr);
    CBuf->flags |= BUFFER_MODIFIED;
}

// Gives the top entry of a stack back: the last used entry of the buffer's
// own array returns to it, anything else was allocated on its own.
static void release_stack_entry(Mark* m, Mark* array, int& used) {
    if (used > 0 && m == &array[used - 1]) used--;
    else if (m < array || m >= array + 4) free(m);
}

void delete_buffer(Buffer* b) {
    while (b->narrow && widen_buffer(b)) {}
    Line* l = b->first_line;
    while (l) {
        Line* nx = l->next;
        free_line(l);
        l = nx;
    }
    b->first_line = b->last_line = b->line = nullptr;
    while (Mark* m = b->marks) {
        b->marks = m->next;
        release_stack_entry(m, b->mark_array, b->mark_array_used);
    }
    while (Mark* m = b->spots) {
        b->spots = m->next;
        release_stack_entry(m, b->spot_array, b->spot_array_used);
    }
    invalidate_user_marks(b);
    forget_region_buffer(b);
    free_undo(b);
    free(b->column_colors);
    b->column_colors = nullptr;
    b->prev->next = b->next;
    b->next->prev = b->prev;
    index_remove(b);
    free(b);
}

int erase_buffer() {
    CLine = CBuf->first_line;
    Point = 0;
    LineNum = 1;
    Line* first = CLine;
    CLine = first->next;
    LineNum = 2;
    full_update_pending = 1;
    while (CLine) {
        Line* c = CLine;
        first->next = c->next;
        if (c->next) c->next->prev = first;
        c->prev = first;
        update_marks(CHANGE_DELETE_LINE, 1);
        CLine = c->next;
        Max_LineNum--;
        free_line(c);
    }
    CLine = first;
    LineNum = 1;
    Point = 0;
    update_marks(CHANGE_DELETE, CLine->len);
    line_erase(CLine, 0, CLine->len);
    free_undo(CBuf);
    CBuf->last_line = first;
    if (Text_Hooks.touch_buffer_windows) Text_Hooks.touch_buffer_windows(CBuf);
    return 1;
}

int goto_line(int n) {
    int target = n > 1 ? n : 0;
    if (target < LineNum) {
        if (static_cast<unsigned>(LineNum) / 2 < static_cast<unsigned>(target)) {
            lines_up(LineNum - target);
        } else {
            text_bob();
            if (target > 0) lines_down(target - 1);
        }
    } else {
        if ((static_cast<unsigned>(Max_LineNum) + static_cast<unsigned>(LineNum)) / 2 >
            static_cast<unsigned>(target)) {
            lines_down(target - LineNum);
        } else {
            text_eob();
            if (Max_LineNum - target > 0) lines_up(Max_LineNum - target);
        }
    }
    return 1;
}

Buffer* get_scratch_buffer() {
    Buffer* s = find_buffer("*scratch*");
    if (s) return s;
    Buffer* cur = CBuf;
    s = make_buffer();
    CBuf = s; // naming works on the current buffer
    uniquely_name_buffer("*scratch*");
    CBuf = cur;
    if (cur) copy_bounded(s->dir, cur->dir, sizeof s->dir);
    s->file[0] = 0;
    return s;
}

Buffer* other_buffer(Buffer* b) {
    Buffer* s = get_scratch_buffer();
    for (Buffer* c = b->next; c != b; c = c->next) {
        if (c->name[0] == ' ' || (c->flags & BURIED) || c == s) continue;
        if (Text_Hooks.windows_showing && Text_Hooks.windows_showing(c)) continue;
        return c;
    }
    return s;
}

// ---- mark and spot stacks ---------------------------------------------------

static Mark* new_stack_entry(Mark* array, int& used, const char* failure) {
    Mark* m;
    if (used < 4) {
        m = &array[used++];
    } else {
        m = static_cast<Mark*>(malloc(sizeof(Mark)));
        if (!m) exit_error(failure);
    }
    m->line = CLine;
    m->point = Point;
    m->n = LineNum + CBuf->nup;
    return m;
}

int push_mark() {
    Mark* m = new_stack_entry(CBuf->mark_array, CBuf->mark_array_used, "push_mark: malloc error!");
    m->flags = 0;
    m->next = CBuf->marks;
    CBuf->marks = m;
    return 1;
}

int push_spot() {
    Mark* m = new_stack_entry(CBuf->spot_array, CBuf->spot_array_used, "push_spot: malloc error!");
    m->next = CBuf->spots;
    CBuf->spots = m;
    return 1;
}

void goto_mark(Mark* m) {
    LineNum = m->n;
    if (CBuf->nup >= m->n) { text_bob(); return; }
    if (CBuf->nup + Max_LineNum < m->n) { text_eob(); return; }
    CLine = m->line;
    Point = m->point;
    LineNum = m->n - CBuf->nup;
}

int pop_mark(int go) {
    Mark* m = CBuf->marks;
    if (!m) return 0;
    if (go) goto_mark(m);
    if (m->flags & MARK_VISIBLE) {
        if (--CBuf->visible_marks == 0 && Text_Hooks.touch_all_windows) Text_Hooks.touch_all_windows();
    }
    CBuf->marks = m->next;
    release_stack_entry(m, CBuf->mark_array, CBuf->mark_array_used);
    return 1;
}

int pop_spot() {
    Mark* m = CBuf->spots;
    if (!m) return 0;
    goto_mark(m);
    CBuf->spots = m->next;
    release_stack_entry(m, CBuf->spot_array, CBuf->spot_array_used);
    return 1;
}

int count_marks(const Mark* stack) {
    int n = 0;
    for (; stack; stack = stack->next) n++;
    return n;
}

} // namespace mox
