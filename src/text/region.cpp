// text/region.cpp -- the mark commands, regions and the paste buffer, and
// narrowing and widening.
#include "text/region.h"

#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>
#include <cstring>

namespace mox {

Buffer* Paste_Buffer = nullptr;
Buffer* Rect_Buffer = nullptr;

// ---- helpers ---------------------------------------------------------------

Buffer* make_internal_buffer(const char* name) {
    Buffer* b = make_buffer();
    Buffer* cur = CBuf;
    // uniquely_name_buffer works only on CBuf, so the new buffer is made current just for the
    // naming and the caller's buffer is put back before anything else can see the swap.
    CBuf = b; // uniquely_name_buffer names CBuf; nothing else is touched
    uniquely_name_buffer(name);
    CBuf = cur;
    b->file[0] = 0;
    return b;
}

// Called as b goes away, so neither slot is left pointing at a freed buffer.
void forget_region_buffer(Buffer* b) {
    if (Paste_Buffer == b) Paste_Buffer = nullptr;
    if (Rect_Buffer == b) Rect_Buffer = nullptr;
}

// Replaces the paste or rectangle buffer by a new, empty one. The old one is
// deleted unless it is the current buffer (a script may have selected it),
// which cannot be freed under the point: it then just stops being special.
Buffer* renew_region_buffer(Buffer*& slot, const char* name) {
    // The old buffer is deleted only while it still exists and is not current; otherwise the slot
    // is simply overwritten.
    if (slot && slot != CBuf && buffer_exists(slot)) delete_buffer(slot);
    slot = make_internal_buffer(name);
    return slot;
}

// ---- marks -----------------------------------------------------------------

int exchange() {
    Mark* m = CBuf->marks;
    if (!m) return 0;
    Line* line = CLine;
    int point = Point;
    // Taken before goto_mark moves LineNum, so the mark gets the absolute line of the old point.
    int n = LineNum + CBuf->nup;
    goto_mark(m);
    m->line = line;
    m->point = point;
    m->n = n;
    return 1;
}

int mark_spot() {
    push_spot();
    message("Spot Marked.");
    return 1;
}

int markp() { return CBuf->marks ? 1 : 0; }

int dupmark() {
    // Saves the point, pushes a second mark at the top mark's place, then returns, so the two top
    // marks coincide.
    if (!CBuf->marks) return 0;
    push_spot();
    goto_mark(CBuf->marks);
    push_mark();
    pop_spot();
    return 1;
}

// ---- regions ---------------------------------------------------------------

int check_region(int push) {
    Mark* m = CBuf->marks;
    if (!m) {
        error("Set mark first.");
        return 0;
    }
    if (push) push_spot();
    // Absolute line numbers order the lines the way a walk from the mark's
    // line would, without the walk.
    unsigned here = static_cast<unsigned>(LineNum + CBuf->nup);
    unsigned there = static_cast<unsigned>(m->n);
    if (m->line == CLine ? m->point > Point : there > here) exchange();
    return 1;
}

int copy_region_to_buffer(Buffer* dest) {
    if (refuse_read_only(dest)) return 0;
    if (!check_region(1)) return 0;
    // Recorded before pop_mark(1) moves the point to the mark, which after check_region is the
    // region's start.
    Line* end_line = CLine;
    int end_point = Point;
    pop_mark(1);
    // The mark is already consumed here; pop_spot only restores the point that check_region
    // pushed.
    if (dest == CBuf) {
        error("A buffer cannot be inserted upon itself.");
        pop_spot();
        return 0;
    }
    Buffer* src = CBuf;
    Line* start_line = CLine;
    int start_point = Point;
    select_buffer(dest);
    full_update_pending = 1;
    if (start_line == end_line) {
        // Newline bytes of the minibuffer's text become line breaks here.
        const unsigned char* d = line_span(start_line, start_point, end_point) + start_point;
        if (src == Mini_Buffer) insert_text(d, end_point - start_point);
        else insert_chunk(d, end_point - start_point);
    } else {
        insert_chunk(line_span(start_line, start_point, start_line->len) + start_point, start_line->len - start_point);
        // Lines strictly between the ends are copied whole, newline included.
        for (Line* l = start_line->next; l && l != end_line; l = l->next) insert_chunk(line_text(l), l->len);
        // Only the end line's first end_point bytes belong to the region.
        insert_chunk(line_span(end_line, 0, end_point), end_point);
    }
    select_buffer(src);
    pop_spot();
    return 1;
}

int copy_region() {
    return copy_region_to_buffer(renew_region_buffer(Paste_Buffer, " <paste>"));
}

int copy_region_to_named(const char* name) {
    Buffer* b = find_buffer(name);
    if (!b) {
        error("Unable to find buffer.");
        return 0;
    }
    return copy_region_to_buffer(b);
}

int del_region() {
    if (refuse_read_only(CBuf)) return 1;
    if (!check_region(0)) return 0;
    Line* end_line = CLine;
    int end_point = Point;
    // The start is read by going to the mark and back, so the point is left at the region's end.
    push_spot();
    pop_mark(1);
    Line* start_line = CLine;
    int start_point = Point;
    pop_spot();
    Point = 0;
    if (start_line == end_line) {
        Point = start_point;
        delete_chars(end_point - start_point);
        return 1;
    }
    delete_in_line(end_point);
    for (;;) {
        CLine = CLine->prev;
        LineNum--;
        if (CLine == start_line) {
            Point = start_point;
            delete_chars(CLine->len - start_point);
            break;
        }
        // A whole line with its newline: the rest of the end line joins it.
        Point = 0;
        delete_chars(CLine->len);
    }
    return 1;
}

int kill_region() {
    if (refuse_read_only(CBuf)) return 1;
    push_spot();
    // Without a mark, check_region is called only for its "Set mark first." message.
    if (!pop_mark(1)) {
        check_region(0);
        pop_spot();
        return 0;
    }
    // Two marks at the region's start: copy_region consumes one and del_region the other.
    push_mark();
    push_mark();
    pop_spot();
    copy_region();
    del_region();
    return 1;
}

int yank() {
    if (refuse_read_only(CBuf)) return 1;
    if (!Paste_Buffer) return 0;
    insert_buffer_contents(Paste_Buffer);
    return 1;
}

char* region_to_string(int* len) {
    if (!check_region(1)) return nullptr;
    Line* from = CBuf->marks->line;
    int from_point = CBuf->marks->point;
    pop_mark(0);
    // Bytes from the mark to the end of its line plus whole middle lines plus Point: a mark line
    // of 10 bytes at offset 3 and Point 4 on the next line give 7 + 4 = 11.
    int n = Point - from_point;
    for (Line* l = from; l && l != CLine; l = l->next) n += l->len;
    char* s = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!s) {
        error("Malloc Error");
        pop_spot();
        return nullptr;
    }
    int at = 0;
    for (Line* l = from;; l = l->next) {
        int a = l == from ? from_point : 0;
        int e = l == CLine ? Point : l->len;
        memcpy(s + at, line_span(l, a, e) + a, static_cast<size_t>(e - a));
        at += e - a;
        if (l == CLine) break;
    }
    s[at] = 0;
    if (len) *len = at;
    pop_spot();
    return s;
}

// ---- narrowing -------------------------------------------------------------

int narrow() {
    // Allocated before check_region pushes a spot, so this failure leaves nothing to pop.
    auto* level = static_cast<Narrow*>(calloc(1, sizeof(Narrow)));
    if (!level) {
        error("Malloc Error during narrow.");
        return 0;
    }
    if (!check_region(1)) {
        free(level);
        return 0;
    }
    push_spot();  // the region's end
    pop_mark(1);  // to its start
    push_mark();  // popped again below
    Line* s = CLine;
    level->nup = LineNum - 1;
    pop_spot();
    level->ndown = Max_LineNum - LineNum;
    LineNum -= level->nup;
    Max_LineNum = LineNum;
    CBuf->nup += level->nup;
    CBuf->ndown += level->ndown;
    level->prev = CBuf->narrow;
    CBuf->narrow = level;
    // The links of the neighbouring hidden lines are kept untouched so widen_buffer can splice the
    // visible part back.
    level->beg_link = s->prev;
    level->end_link = CLine->next;
    level->saved_first = CBuf->first_line;
    level->saved_last = CBuf->last_line;
    CBuf->first_line = s;
    CBuf->last_line = CLine;
    s->prev = nullptr;
    CLine->next = nullptr;
    // The visible part ends without a newline like any buffer; widening puts
    // it back.
    Line* last = CBuf->last_line;
    if (line_ends_in_newline(last)) line_erase(last, last->len - 1, 1);
    pop_spot();
    if (Text_Hooks.narrowed) Text_Hooks.narrowed();
    pop_mark(0);
    return 1;
}

int widen_buffer(Buffer* b) {
    Narrow* level = b->narrow;
    if (!level) return 0;
    Buffer* cur = CBuf;
    select_buffer(b);
    push_spot();
    text_eob();
    Line* last = CBuf->last_line;
    // Only a level with hidden lines below needs its hidden newline back; the restored flags keep
    // the buffer unmodified by it.
    if (level->end_link && !line_ends_in_newline(last)) {
        // Putting the hidden newline back is no change of the user's.
        int flags = CBuf->flags;
        ins('\n');
        CBuf->flags = flags;
    }
    pop_spot();
    if (level->end_link) level->end_link->prev = CBuf->last_line;
    if (level->beg_link) level->beg_link->next = CBuf->first_line;
    CBuf->last_line->next = level->end_link;
    CBuf->first_line->prev = level->beg_link;
    CBuf->first_line = level->saved_first;
    // With nothing hidden below, the visible last line is still the buffer's last line.
    if (level->end_link) CBuf->last_line = level->saved_last;
    Max_LineNum += level->nup + level->ndown;
    LineNum += level->nup;
    CBuf->nup -= level->nup;
    CBuf->ndown -= level->ndown;
    CBuf->narrow = level->prev;
    free(level);
    // The caller's buffer becomes current again, whichever buffer was widened.
    select_buffer(cur);
    return 1;
}

int widen() { return widen_buffer(CBuf); }

} // namespace mox
