// text/insdel.cpp -- insertion, deletion, splitting and joining of lines, and
// update_marks, which keeps every position of the buffer in step.
#include "text/insdel.h"

#include "platform/messages.h"
#include "text/buffer.h"
#include "text/region.h"
#include "text/undo.h"

#include <cstring>
#include <vector>

namespace mox {

Buffer* Mini_Buffer = nullptr;
int Last_Motion = 0;
int full_update_pending = 0;
TextHooks Text_Hooks = {};

// ---- update_marks ----------------------------------------------------------

// L is the absolute number of CLine. Line numbers compare unsigned.
void adjust_mark(Mark* m, int kind, int n, unsigned L) {
    switch (kind) {
    case CHANGE_INSERT:
        if (m->line == CLine && m->point > Point) m->point += n;
        break;
    case CHANGE_DELETE:
        if (m->line == CLine && m->point > Point) {
            m->point -= n;
            if (m->point < Point) m->point = Point;
        }
        break;
    case CHANGE_DELETE_LINE:
        if (m->line == CLine) {
            m->line = CLine->prev ? CLine->prev : CBuf->first_line;
            m->point = 0;
        }
        if (static_cast<unsigned>(m->n) >= L) m->n -= 1;
        break;
    case CHANGE_SPLIT_LINE:
        if (L < static_cast<unsigned>(m->n)) m->n += 1;
        else if (L == static_cast<unsigned>(m->n) && m->point > Point) m->n += 1;
        if (m->line == CLine && m->point > Point) {
            m->line = CLine->next;
            m->point -= Point;
            if (m->point > m->line->len) m->point = m->line->len;
        }
        break;
    case CHANGE_JOIN_LINE:
        if (m->line == CLine) {
            m->line = CLine->prev;
            m->point += Point;
        }
        if (static_cast<unsigned>(m->n) >= L) m->n -= 1;
        break;
    }
}

void update_marks(int kind, int n) {
    if (n == 0) return;
    Last_Motion = 0;
    if (CBuf->flags & UNDO_ENABLED) {
        if (!CBuf->undo) create_undo();
        undo_first_change = (CBuf->flags & BUFFER_MODIFIED) ? 0 : 1;
    }
    mark_buffer_modified(1);
    unsigned L = static_cast<unsigned>(LineNum + CBuf->nup);
    for (Mark* m = CBuf->spots; m; m = m->next) adjust_mark(m, kind, n, L);
    for (Mark* m = CBuf->marks; m; m = m->next) adjust_mark(m, kind, n, L);
    for (Mark* m = CBuf->user_marks; m; m = m->next) adjust_mark(m, kind, n, L);
    if (Text_Hooks.follow_edit) Text_Hooks.follow_edit(kind, n, L);
    if (!full_update_pending && Text_Hooks.touch_line) Text_Hooks.touch_line(kind);
}

// ---- insertion -------------------------------------------------------------

void ins(int c) {
    if (!CLine) exit_error("ins: CLine is NULL");
    remake_line(CLine->len + 1);
    auto b = static_cast<unsigned char>(c);
    line_insert(CLine, Point, &b, 1);
    update_marks(CHANGE_INSERT, 1);
    if (c != '\n' || CBuf == Mini_Buffer) record_insertion(1);
    Point++;
}

void insert_chunk(const unsigned char* s, int n) {
    if (n <= 0) return;
    bool end_line = false;
    if (s[n - 1] == '\n' && CBuf != Mini_Buffer) {
        n--;
        end_line = true;
    }
    if (n > 0) {
        // The text may come from this very line, whose array is about to move.
        std::vector<unsigned char> copy;
        if (line_holds(CLine, s) || line_holds(CLine, s + n - 1)) {
            copy.assign(s, s + n);
            s = copy.data();
        }
        remake_line(CLine->len + n);
        line_insert(CLine, Point, s, n);
        update_marks(CHANGE_INSERT, n);
        record_insertion(n);
        Point += n;
    }
    if (end_line) {
        split_line();
        ins('\n');
        CLine = CLine->next;
        LineNum++;
        Point = 0;
    }
}

void insert_text(const unsigned char* s, int n) {
    // Text taken from the current line itself must be copied first: the line's
    // array moves as it grows.
    std::vector<unsigned char> copy;
    if (n > 0 && CLine && (line_holds(CLine, s) || line_holds(CLine, s + n - 1))) {
        copy.assign(s, s + n);
        s = copy.data();
    }
    unsigned char sep = CBuf == Mini_Buffer ? 0 : '\n';
    while (n > 0) {
        const void* hit = memchr(s, sep, static_cast<size_t>(n));
        int k = hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - s) + 1 : n;
        insert_chunk(s, k);
        s += k;
        n -= k;
    }
}

void insert_string(const char* s) { insert_text(s, static_cast<int>(strlen(s))); }

void insert_char_n(int c, int count) {
    if (count <= 0) return;
    if (count > 255) count = 255;
    unsigned char buf[255];
    memset(buf, c, static_cast<size_t>(count));
    insert_text(buf, count);
}

void insert_buffer_contents(Buffer* b) {
    if (b == CBuf) return;
    Buffer* c = CBuf;
    select_buffer(b);
    push_spot();
    text_bob();
    push_mark();
    Mark* pushed = CBuf->marks;
    text_eob();
    // The copy consumes the mark pushed above, except when it refuses at
    // once (a read-only c): then the mark must not stay behind in b.
    copy_region_to_buffer(c);
    if (CBuf->marks == pushed) pop_mark(0);
    pop_spot();
    select_buffer(c);
    if (Text_Hooks.touch_window) Text_Hooks.touch_window();
}

void replace_char(int c) {
    // At the end of the buffer's last line there is no byte to replace.
    if (c == '\n' || Point >= CLine->len || line_byte(CLine, Point) == static_cast<unsigned char>(c)) return;
    ins(c);
    del();
    Point--;
}

// ---- deletion --------------------------------------------------------------

int delete_in_line(int n) {
    if (n <= 0 || CLine->len == 0) return 0;
    int avail = CLine->len - Point;
    if (line_ends_in_newline(CLine) && CBuf != Mini_Buffer) avail--;
    int k = n < avail ? n : avail;
    if (k <= 0) return 0;
    if (CLine->data == Shared_Newline) remake_line(CLine->len);
    update_marks(CHANGE_DELETE, k);
    record_deletion(line_span(CLine, Point, Point + k) + Point, k);
    line_erase(CLine, Point, k);
    return k;
}


void delete_newline() {
    if (refuse_read_only(CBuf)) return;
    Point = eol_offset();
    if (CLine->len == 0 || CLine == CBuf->last_line) return;
    // Make room for the joined line before anything changes, so that running
    // out of memory leaves both lines as they were.
    remake_line(CLine->len + CLine->next->len);
    static const unsigned char newline = '\n';
    line_erase(CLine, CLine->len - 1, 1);
    update_marks(CHANGE_DELETE, 1);
    record_deletion(&newline, 1);
    splice_line();
}

void delete_chars(int n) {
    if (refuse_read_only(CBuf)) return;
    while (n > 0) {
        if (Error_Code) break;
        if (CLine == CBuf->last_line && Point >= eol_offset()) {
            error("End of Buffer.");
            break;
        }
        n -= delete_in_line(n);
        if (n) {
            delete_newline();
            n--;
        }
    }
}

void del() { delete_chars(1); }

// ---- splitting and joining -------------------------------------------------

void split_line() {
    if (!CLine) exit_error("split_line: Null Line");
    Line* old = CLine;
    // A blank line sharing the newline text gets its own array first: the
    // first half must be able to take its newline back without allocating.
    if (old->data == Shared_Newline) remake_line(Point + 1);
    int k = old->len - Point;
    unsigned char* d = add_line_after(k + 1);
    memcpy(d, line_span(old, Point, old->len) + Point, static_cast<size_t>(k));
    CLine->len = k;
    CLine = old;
    LineNum--;
    line_erase(old, Point, k);
    remake_line(Point + 1);
    update_marks(CHANGE_SPLIT_LINE, 1);
    record_newline();
}

void splice_line() {
    Line* next = CLine->next;
    if (!next) exit_error("splice line: next line is Null");
    push_spot();
    remake_line(CLine->len + next->len + 1);
    // The point is at the end of the line, where the next one is appended.
    line_insert(CLine, CLine->len, line_text(next), next->len);
    CLine = next;
    LineNum++;
    update_marks(CHANGE_JOIN_LINE, 1);
    delete_line();
    pop_spot();
}

} // namespace mox
