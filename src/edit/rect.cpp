// edit/rect.cpp -- rectangle operations on the display columns between the
// mark and the point.
#include "edit/rect.h"

#include "platform/messages.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"

#include <cstring>
#include <utility>

namespace mox {

// copy_rect and kill_rect: collects the rows into a new Rect_Buffer.
static int collect_rect(bool kill) {
    if (!check_region(1)) return 0;
    renew_region_buffer(Rect_Buffer, " <rect>");
    int c1 = what_column();
    Line* last_row = CLine;
    pop_mark(1);
    int c2 = what_column();
    if (c1 == c2) {
        error("Rectangle has 0 width.");
        pop_spot();
        return 0;
    }
    if (c1 < c2) {
        std::swap(c1, c2);
        goto_column(c2);
    }
    // c2 is now the left column, c1 the right one.
    int w = c1 - c2;
    if (kill) full_update_pending = 1;
    Line* first = nullptr;
    Line* prev = nullptr;
    int rows = 0;
    for (;;) {
        Line* row = make_line(w == 1 ? 2 : w);
        memset(row->data, ' ', static_cast<size_t>(w));
        row->len = w;
        row->prev = prev;
        row->next = nullptr;
        if (prev) prev->next = row;
        else first = row;
        prev = row;
        rows++;
        if (goto_column_best_try(c2) == c2) {
            int start = Point;
            goto_column_best_try(c1);
            int n = Point - start;
            // Bytes that take no column of their own could outnumber the
            // columns; the row never holds more than its width.
            if (n > w) n = w;
            memcpy(row->data, line_span(CLine, start, start + n) + start, static_cast<size_t>(n));
            if (kill && n > 0) {
                Point = start;
                delete_in_line(n);
            }
        }
        if (CLine == last_row || !step_line(1)) break;
    }
    Rect_Buffer->first_line = Rect_Buffer->line = first;
    Rect_Buffer->last_line = prev;
    Rect_Buffer->point = 0;
    Rect_Buffer->linenum = 1;
    Rect_Buffer->max_linenum = rows;
    pop_spot();
    return 1;
}

int copy_rect() { return collect_rect(false); }

int kill_rect() {
    if (refuse_read_only(CBuf)) return 1;
    return collect_rect(true);
}

int insert_rect() {
    if (refuse_read_only(CBuf)) return 1;
    if (!Rect_Buffer) return 0;
    full_update_pending = 1;
    int c = what_column();
    for (Line* row = Rect_Buffer->first_line; row; row = row->next) {
        goto_column(c);
        insert_chunk(line_text(row), row->len);
        if (!row->next) break;
        if (CLine == CBuf->last_line) {
            Point = eol_offset();
            newline();
        } else {
            step_line(1);
        }
    }
    return 1;
}

// open_rect and blank_rect: the left column and the width, the point on the
// mark's line; a spot holds the point to return to.
static int rect_columns(int& c, int& w, Line*& last_row) {
    if (!check_region(1)) return 0;
    int c1 = what_column();
    last_row = CLine;
    pop_mark(1);
    int c2 = what_column();
    w = c1 > c2 ? c1 - c2 : c2 - c1;
    c = c1 < c2 ? c1 : c2;
    full_update_pending = 1;
    return 1;
}

int open_rect() {
    if (refuse_read_only(CBuf)) return 1;
    int c, w;
    Line* last_row;
    if (!rect_columns(c, w, last_row)) return 0;
    for (;;) {
        goto_column(c);
        insert_char_n(' ', w);
        if (CLine == last_row || !step_line(1)) break;
    }
    pop_spot();
    return 1;
}

int blank_rect() {
    if (refuse_read_only(CBuf)) return 1;
    int c, w;
    Line* last_row;
    if (!rect_columns(c, w, last_row)) return 0;
    for (;;) {
        goto_column(c);
        int k = eol_offset() - Point;
        if (k > w) k = w;
        if (k > 0) {
            delete_in_line(k);
            insert_char_n(' ', k);
        }
        if (CLine == last_row || !step_line(1)) break;
    }
    pop_spot();
    return 1;
}

} // namespace mox
