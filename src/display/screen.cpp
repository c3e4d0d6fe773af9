// display/screen.cpp -- the screen update. The screen-row table records the
// line drawn on every console row; an update walks the windows, picks each
// window's top line so that the point stays visible and the text moves as
// little as possible, scrolls console regions where lines only moved, and
// renders and writes the rows whose line changed or that were marked changed.
#include "display/screen.h"

#include "display/match_highlight.h"
#include "display/status.h"
#include "display/syntax.h"
#include "display/window.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/utf8.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace mox {

// When set, rows inside the region between the mark and the point are coloured COLOR_REGION, and
// an update redraws the whole current window while the buffer's marks are visible.
int HIGHLIGHT = 1;
// Its magnitude is how many extra columns a pan shifts by. A negative value moves the whole
// window's column instead of shifting only the point's line, and zero turns panning off.
int HORIZONTAL_PAN = 20;
// Only the low byte is used. It is shown in the first cell of a line that is panned or that shows
// nothing, and in the last cell of a line that runs past the window.
int DOLLAR_CHARACTER = '$';
// When set, the row after a buffer's last line, or an empty last line, shows the end-of-buffer
// marker once per window, except in READ_ONLY buffers.
int WANT_EOB = 0;
int LINENUMBERS = 0;
// Enables reading the clock in an update: the status line is redrawn when its time text is over 45
// seconds old, and update_timer_hook runs at most once per 30 seconds.
int DISPLAY_TIME = 1;
// Set by every console write, scroll or clear made here; update calls place_cursor while it is
// set.
int Cursor_Needs_Placing = 0;
Update_Counts Update_Stats = {0, 0};

// Default hook: with it, update_windows never holds drawing back for a macro or a pending prefix.
static int never() { return 0; }
DisplayHooks Display_Hooks = {
    .macro_executing = never,
    .macro_defining = never,
    .prefix_pending = never,
};

// ---- state -------------------------------------------------------------------

static std::vector<Screen_Row> Rows; // index 1..SCREEN_HEIGHT; [0] unused
// Gates almost every entry point; Rows holds entries only while it is set.
static int Display_Open = 0;
// Cursor_Row stays 0 until place_cursor finds the point's row; cursor_cell and cursor_position
// check this.
static int Cursor_Row = 0, Cursor_Col = 0; // where the cursor was placed (from 1)
// Only one line is panned at a time; draw_line adds Pan_Offset to the window's first column for it
// alone.
static Line* Pan_Line = nullptr;           // the line shown shifted sideways, if any
static int Pan_Offset = 0;                 // columns it is shifted by
static time_t Timer_Time = 0;              // when update_timer_hook last ran (or was due)
static time_t Window_Update_Time = 0;      // the time read by the last window update
// The point's column as the running update computed it (a long line is not
// measured twice in one update): for CLine at Point, while Column_Fresh.
static bool Column_Fresh = false;
// Filled at the start of update and cleared at its end, so place_cursor outside an update measures
// the column again.
static Line* Column_Line = nullptr;
static int Column_Point = 0;
static int Column_Value = 1;

// The marker shown after a buffer's last line.
static unsigned char Eob_Text[] = "[EOB]";
// A line that belongs to no buffer: its address alone identifies it (is_eob_line), and draw_line
// never syntax-colours it.
static Line Eob_Line = {nullptr, nullptr, Eob_Text, 5, 0};

// A pending console scroll: rows top..bottom (from 1) by n (> 0 up, < 0 down).
struct Pending_Scroll {
    int top, bottom, n;
};
// n == 0 means no scroll is pending.
static Pending_Scroll Scroll = {0, 0, 0};

static const Cell Blank = {' ', 0, 0};

static bool is_blank(const Cell& c) { return c.ch == ' ' && c.comb == 0 && c.color == 0; }

static void blank_cells(std::vector<Cell>& v) {
    for (Cell& c : v) c = Blank;
}

// ---- the screen-row table ------------------------------------------------------

Screen_Row* screen_row(int row) {
    // Returns null for row 0, for rows past the table and while the display is closed, so callers
    // may pass any row number.
    if (!Display_Open || row < 1 || row >= static_cast<int>(Rows.size())) return nullptr;
    return &Rows[static_cast<size_t>(row)];
}

// Marks count rows from first as needing a redraw; rows outside the table are skipped through
// screen_row. With forget the recorded line is dropped as well, so the next update redraws the row
// even if it picks the same line, and scroll_window cannot take the row as the old place of a
// line.
void touch_screen_rows(int first, int count, int forget) {
    for (int r = first; r < first + count; r++) {
        Screen_Row* s = screen_row(r);
        if (!s) continue;
        s->changed = 1;
        if (forget) s->line = nullptr;
    }
}

Line* screen_row_line(int row) {
    Screen_Row* s = screen_row(row);
    return s ? s->line : nullptr;
}

// region_start and region_end of -1 mean no part of the row is in the region; changed is set so
// the row is drawn at the next update.
static void empty_row(Screen_Row& s) {
    s.line = nullptr;
    s.has_content = 0;
    s.changed = 1;
    s.region_start = s.region_end = -1;
    blank_cells(s.shown);
}

// shown holds what the console row displays now and next holds the row just built by render_row;
// only the first SCREEN_WIDTH cells are compared.
void write_screen_row(int row) {
    Screen_Row& s = Rows[static_cast<size_t>(row)];
    s.has_content = 1;
    Cursor_Needs_Placing = 1;
    // A row that already shows exactly these cells costs no console call.
    if (std::equal(s.next.begin(), s.next.begin() + SCREEN_WIDTH, s.shown.begin())) return;
    // Console rows count from 0, table rows from 1.
    console_ops->write_row(s.next.data(), s.shown.data(), SCREEN_WIDTH, row - 1);
    Update_Stats.rows_written++;
    // The swap makes the built cells the shown ones; next keeps stale cells until render_row
    // blanks it again.
    s.shown.swap(s.next);
}

void blank_screen_row(int row) {
    Screen_Row& s = Rows[static_cast<size_t>(row)];
    // A row known to show nothing needs no console clear; its cells are still reset so shown
    // matches the blank console row.
    if (s.has_content) {
        console_ops->move_cursor(row - 1, 0);
        console_ops->clear_to_eol();
        Cursor_Needs_Placing = 1;
    }
    blank_cells(s.shown);
    s.has_content = 0;
}

// ---- rendering -------------------------------------------------------------------

// Cells of one row being built: columns count from 1 over the whole line;
// those from first to first + width - 2 are stored (the window's last column
// is kept for the continuation marker).
struct Row_Builder {
    Cell* cells;
    int width;     // window width
    int first;     // first line column shown
    // col keeps counting over columns left of first, which are not stored.
    int col = 1;   // column of the next cell
    // stored counts the cells written into cells[], including the blank standing in for a wide
    // character's left half.
    int stored = 0;
    bool overflow = false;
    bool stop = false;

    // Room for a cell n columns wide at col; sets overflow at the limit.
    bool fits(int n) {
        // The last stored column is first + width - 2. With width 80 and first 1, a one-column
        // cell at column 79 fits and one at column 80 sets overflow and stop; with first 21 the
        // limit moves to column 99.
        if (col + n - 1 >= first + width - 1) {
            overflow = true;
            stop = true;
            return false;
        }
        return true;
    }
    void put(uint32_t ch, int color = 0) {
        if (!fits(1)) return;
        if (col >= first) {
            cells[col - first] = Cell{ch, 0, static_cast<uint16_t>(color)};
            stored++;
        }
        col++;
    }
    // A wide character takes two cells, the right one with ch 0. When only its right half falls on
    // the first shown column, cell 0 becomes a blank instead.
    void put_wide(uint32_t ch) {
        if (!fits(2)) return;
        if (col >= first) {
            cells[col - first] = Cell{ch, 0, 0};
            cells[col - first + 1] = Cell{0, 0, 0};
            stored += 2;
        } else if (col + 1 == first) {
            cells[0] = Blank; // the left half is off the edge
            stored++;
        }
        col += 2;
    }
    // A zero-width code point is attached to the cell before col, stepping back over the right
    // half of a wide character. Only the first mark on a cell is kept, and a mark whose base lies
    // left of the first shown column is dropped.
    void join(uint32_t mark) {
        int prev = col - 1 - first;
        if (col - 1 < first || prev < 0) return;
        if (cells[prev].ch == 0 && prev > 0) prev--; // right half of a wide character
        if (!cells[prev].comb) cells[prev].comb = mark;
    }
};

// The cells of byte c under its display class (TAB excluded).
static void put_byte(Row_Builder& b, int c, int cls) {
    // Class 1 is shown as is, class 2 as a caret form and class 3 as a tilde-caret form. For
    // example byte 1 gives ^A (1 + 64), 127 gives ^?, 129 under class 3 gives ~^A (129 - 128 +
    // 64), and a carriage return under class 3 shows three dots and ends the row.
    switch (cls) {
    case 1:
        b.put(static_cast<uint32_t>(c));
        break;
    case 2:
        if (c < 128) {
            b.put('^');
            b.put(c == 127 ? '?' : static_cast<uint32_t>(c + 64));
        } else {
            b.put('~');
            b.put(static_cast<uint32_t>(c - 128));
        }
        break;
    case 3:
        if (c == '\r') {
            b.put('.');
            b.put('.');
            b.put('.');
            b.stop = true;
            break;
        }
        b.put('~');
        b.put('^');
        b.put(c == 255 ? '?' : static_cast<uint32_t>(c - 128 + 64));
        break;
    }
}

// Renders len bytes of text from column col on; region offsets (or -1) give
// the first cell index of the region start and end. Returns the next byte.
static void render_bytes(Row_Builder& b, const unsigned char* d, int len, int rstart, int rend,
                         int* cstart, int* cend) {
    const unsigned char* width = display_width_table();
    for (int i = 0; i < len && !b.stop; i++) {
        // Far left of the first column shown, plain bytes only count columns
        // (runs of printable ASCII many at a time: a long line panned far).
        if (b.col + 3 < b.first) {
            int limit = len, room = b.first - 3 - b.col;
            if (rstart >= i && rstart < limit) limit = rstart;
            if (rend >= i && rend < limit) limit = rend;
            if (limit - i > room) limit = i + room;
            int run = plain_run(d, i, limit);
            b.col += run;
            i += run;
        }
        // Byte by byte skip for the remaining bytes with a non-zero width entry; tabs, carriage
        // returns and UTF-8 bytes leave it because their width depends on position or decoding.
        while (b.col + 3 < b.first && i < len && i != rstart && i != rend) {
            int c = d[i];
            if (c == '\t' || c == '\r' || (c >= 0x80 && UTF8_MODE) || !width[c]) break;
            b.col += width[c];
            i++;
        }
        if (i >= len) break;
        // The region edges are recorded as line columns; render_row turns them into cell indexes
        // by subtracting first.
        if (i == rstart) *cstart = b.col;
        if (i == rend) *cend = b.col;
        int c = d[i];
        if (c >= 0x80 && UTF8_MODE) {
            uint32_t cp;
            int w;
            // n is the byte length of the decoded character and w its column width; n == 0 falls
            // through to showing the byte under its byte class.
            int n = utf8_char_at(d, i, len, &cp, &w);
            if (n) {
                if (w == 0) b.join(cp);
                else if (w == 2) b.put_wide(cp);
                else b.put(cp);
                // n - 1 because the for loop adds the last one.
                i += n - 1;
                continue;
            }
        }
        if (c == '\t' && TAB > 0) {
            // The next tab stop after col. With TAB 8: col 3 gives ((2 / 8) + 1) * 8 + 1 = 9, so
            // columns 3 to 8 become spaces; col 9 gives 17.
            int stop = ((b.col - 1) / TAB + 1) * TAB + 1;
            while (b.col < stop && !b.stop) b.put(' ');
            continue;
        }
        int cls = display_byte_class(c);
        if (cls == 0) {
            i++;
            continue;
        }
        put_byte(b, c, cls);
    }
    // A region edge at the end of the text is reached only after the loop, at the column following
    // the last cell.
    if (len == rstart) *cstart = b.col;
    if (len == rend) *cend = b.col;
}

// Builds the row's next cells from a line (or the message text) and writes
// the row when it is not blank. first: first line column shown. Returns 1
// when the row was written.
static int render_row(int row, const unsigned char* d, int len, int first, int color, bool colourable,
                      int rstart, int rend, bool with_prompt) {
    Screen_Row& s = Rows[static_cast<size_t>(row)];
    int width = SCREEN_WIDTH;
    blank_cells(s.next);
    Row_Builder b{s.next.data(), width, first};
    int cs = -1, ce = -1;
    // On the message row the minibuffer prompt is rendered first, so the line's columns continue
    // after it; region offsets apply only to the line text.
    if (with_prompt && !Mini_Prompt.empty()) {
        int dummy1 = -1, dummy2 = -1;
        render_bytes(b, reinterpret_cast<const unsigned char*>(Mini_Prompt.data()),
                     static_cast<int>(Mini_Prompt.size()), -1, -1, &dummy1, &dummy2);
    }
    render_bytes(b, d, len, rstart, rend, &cs, &ce);
    int shown = b.stored;
    Cell* cells = s.next.data();
    // The window's last cell is kept for the continuation marker, so colouring stops one cell
    // short of it.
    int limit = width - 1; // the cells a line may use
    if (colourable && syntax_colouring_on()) {
        highlight_line(cells, shown < limit ? shown : limit);
    } else if (color) {
        for (int i = 0; i < shown && i < limit; i++) cells[i].color |= static_cast<uint16_t>(color);
    }
    const Cell dollar = {static_cast<uint32_t>(DOLLAR_CHARACTER & 0xFF), 0, COLOR_DOLLAR};
    // Cell 0 shows the marker when nothing was stored, as with a line panned past its end, and
    // whenever the line is shifted right.
    if (b.stored == 0) cells[0] = dollar;
    else if (first > 1) cells[0] = dollar;
    if (b.overflow) {
        cells[width - 1] = dollar;
        // A region that starts on this row and runs past the right edge is treated as ending at
        // the edge.
        if (cs >= 0 && ce < 0) ce = first + width - 1;
    }
    if (rstart >= 0 && HIGHLIGHT && cs >= 0) {
        // With no recorded end the region runs to the last column rendered; both ends are clamped
        // to the row's cells.
        int from = cs - first, to = (ce < 0 ? b.col : ce) - first;
        if (from < 0) from = 0;
        if (to > width) to = width;
        for (int i = from; i < to; i++) cells[i].color = COLOR_REGION;
    }
    if (colourable) colour_matches(cells, b.stored, d, len, first);
    // A row built all blank is not written; draw_line then blanks it through blank_screen_row.
    for (int i = 0; i < width; i++)
        if (!is_blank(cells[i])) {
            write_screen_row(row);
            return 1;
        }
    return 0;
}

// Renders text from column 1 with no syntax colouring and no region; the minibuffer prompt is put
// in front while a minibuffer exists.
int render_text_row(int row, const unsigned char* text, int len, int color) {
    return render_row(row, text, len, 1, color, false, -1, -1, Mini_Buffer != nullptr);
}

// ---- drawing one line ----------------------------------------------------------

void draw_line(Line* line, int row) {
    Screen_Row& s = Rows[static_cast<size_t>(row)];
    // The first line column shown is the window's column, plus the pan offset for the panned line,
    // and never below 1.
    int first = MWindow->column;
    if (line && line == Pan_Line) first += Pan_Offset;
    if (first < 1) first = 1;
    bool message_row = row == SCREEN_HEIGHT;
    int n = line ? line->len : 0;
    int rstart = s.region_start, rend = s.region_end;
    // The line's trailing newline is not rendered, and a region end past it is pulled back, except
    // on the message row.
    if (line && line_ends_in_newline(line) && !message_row) {
        n--;
        if (rend > n) rend = n;
    }
    bool with_prompt = message_row && Mini_Buffer && !Mini_Prompt.empty();
    int written = 0;
    // A line that has nothing to show in an unshifted row, with no prompt, skips rendering and the
    // row is blanked.
    if (line && (n > 0 || first > 1 || with_prompt))
        written = render_row(row, line_text(line), n, first, 0, line != &Eob_Line, rstart, rend, with_prompt);
    if (!written) blank_screen_row(row);
    // Recording the line and clearing changed is what lets update_windows leave this row alone
    // next time.
    s.line = line;
    s.changed = 0;
}

// ---- choosing the top line ------------------------------------------------------

static Line* line_before(Line* l) { return l && l != CBuf->first_line ? l->prev : nullptr; }
static Line* line_after(Line* l) { return l && l != CBuf->last_line ? l->next : nullptr; }

// The line k lines above CLine (stopping at the buffer's first line).
static Line* lines_above_point(int k) {
    Line* l = CLine;
    for (int i = 0; i < k; i++) {
        Line* p = line_before(l);
        if (!p) break;
        l = p;
    }
    return l;
}

// Picks the top line by trying in order: keep the current top row when CLine is within the
// window's rows below it; keep the bottom row's line on the bottom row when it lies below CLine;
// put the point on a row that shows CLine or a neighbour of it; otherwise centre the point. With
// no_scroll -1 only a one-line step is kept, and other non-zero no_scroll values centre at once.
Line* top_line_for_window() {
    Window* w = MWindow;
    if (!w || !CLine) return CLine;
    int rows = w->rows;
    if (rows <= 1) return CLine;
    // Without a screen image the window's top mark stands for its first row.
    Line* first = Display_Open ? screen_row_line(w->top) : w->top_mark.line;
    int i = 0;
    for (Line* l = CLine; l && i < rows; l = line_before(l), i++)
        if (l == first) return l;
    if (!Display_Open || no_scroll == 0) {
        Line* last = Display_Open ? screen_row_line(w->top + rows - 1) : nullptr;
        if (last) {
            int d = 0;
            for (Line* l = CLine; l && d < rows; l = line_after(l), d++)
                if (l == last) return lines_above_point(rows - 1 - d);
        }
        if (Display_Open) {
            Line* before = line_before(CLine);
            Line* after = line_after(CLine);
            for (int r = 0; r < rows; r++) {
                Line* rec = screen_row_line(w->top + r);
                if (!rec) continue;
                if (rec == CLine || rec == before || rec == after) return lines_above_point(r);
            }
        }
        // Centring: with 20 rows the top is 9 lines above the point, placing it on row 10 of the
        // window.
        return lines_above_point((rows - 1) / 2);
    }
    if (no_scroll == -1) {
        if (first && first == line_after(CLine)) return CLine;
        Line* last = screen_row_line(w->top + rows - 1);
        if (last && last == line_before(CLine)) return lines_above_point(rows - 1);
    }
    return lines_above_point((rows - 1) / 2);
}

// Absolute line number of l, a line at or above CLine (counting down to it).
static int absolute_number(Line* l) {
    int d = 0;
    for (Line* m = l; m && m != CLine; m = line_after(m)) d++;
    return LineNum + CBuf->nup - d;
}

// ---- scrolling ---------------------------------------------------------------------

static bool region_has_content(int top, int bottom) {
    for (int r = top; r <= bottom; r++)
        if (Rows[static_cast<size_t>(r)].has_content) return true;
    return false;
}

// The console region is given with rows from 0 and reset afterwards, and the pending scroll is
// cleared so it runs only once.
static void carry_out_scroll() {
    if (!Scroll.n) return;
    console_ops->set_region(Scroll.top - 1, Scroll.bottom - 1);
    console_ops->move_cursor(0, 0);
    if (Scroll.n > 0) console_ops->scroll_up(Scroll.n);
    else console_ops->scroll_down(-Scroll.n);
    console_ops->reset_region();
    Update_Stats.scrolls++;
    Cursor_Needs_Placing = 1;
    Scroll = {0, 0, 0};
}

// Moves the table entries of rows top..bottom by n (> 0 up) and queues the
// console scroll; the rows that open become blank entries with no line.
static void scroll_rows(int top, int bottom, int n) {
    if (!n || top >= bottom) return;
    // A region with nothing on the console needs no console scroll; the entries are still moved
    // with n kept at 0 in the branches below.
    if (!region_has_content(top, bottom)) {
        // Nothing to move on the console: only the record follows.
        n = 0;
    }
    int count = n > 0 ? n : -n;
    if (n > 0) {
        for (int r = top; r <= bottom - count; r++) std::swap(Rows[static_cast<size_t>(r)], Rows[static_cast<size_t>(r + count)]);
        for (int r = bottom - count + 1; r <= bottom; r++) {
            empty_row(Rows[static_cast<size_t>(r)]);
            // The console scroll itself blanks the opened rows, so they are not marked for a
            // redraw; with no recorded line they are still drawn when a line goes there.
            Rows[static_cast<size_t>(r)].changed = 0;
        }
    } else if (n < 0) {
        for (int r = bottom; r >= top + count; r--) std::swap(Rows[static_cast<size_t>(r)], Rows[static_cast<size_t>(r - count)]);
        for (int r = top; r < top + count; r++) {
            empty_row(Rows[static_cast<size_t>(r)]);
            Rows[static_cast<size_t>(r)].changed = 0;
        }
    }
    if (!n) return;
    // Consecutive scrolls of the same region in the same direction are merged into one console
    // call.
    if (Scroll.n && Scroll.top == top && Scroll.bottom == bottom && (Scroll.n > 0) == (n > 0)) {
        Scroll.n += n;
        return;
    }
    carry_out_scroll();
    Scroll = {top, bottom, n};
}

// A sample shorter than min_len bytes counts as not found.
static bool sample_found(Line* s, int min_len, int top, int last) {
    if (!s || s->len < min_len) return false;
    for (int r = top; r <= last; r++)
        if (Rows[static_cast<size_t>(r)].line == s) return true;
    return false;
}

// The first new line from index from on that is neither CLine nor the line before it.
static Line* sample_from(const std::vector<Line*>& lines, size_t from) {
    Line* before = line_before(CLine);
    for (size_t i = from; i < lines.size() && lines[i]; i++)
        if (lines[i] != CLine && lines[i] != before) return lines[i];
    return nullptr;
}

// Builds the list of lines the window will show, then moves recorded rows so each new line lands
// on its row. Samples at one third, two thirds and the last row test whether the old view shares
// lines with the new; when none is on screen, no scrolling is done and the window is touched
// instead.
static void scroll_window(Window* w, Line* top) {
    int rows = w->rows, first = w->top, last = w->top + rows - 1;
    std::vector<Line*> lines(static_cast<size_t>(rows), nullptr);
    Line* l = top;
    for (int i = 0; i < rows && l; i++, l = line_after(l)) lines[static_cast<size_t>(i)] = l;
    Line* s1 = sample_from(lines, static_cast<size_t>(rows / 3));
    Line* s2 = sample_from(lines, static_cast<size_t>(2 * rows / 3));
    Line* s3 = lines[static_cast<size_t>(rows - 1)];
    bool give_up = s1 && !sample_found(s1, 2, first, last) && !sample_found(s2, 2, first, last) &&
                   !sample_found(s3, 5, first, last);
    for (int i = first; i <= last; i++) {
        Line* nl = lines[static_cast<size_t>(i - first)];
        if (!nl) break;
        int k = 0;
        for (int r = i; r <= last; r++)
            if (Rows[static_cast<size_t>(r)].line == nl) {
                k = r;
                break;
            }
        // The new line is already shown lower down at row k: scrolling rows i..last up by k - i
        // brings it to row i.
        if (k) {
            if (k > i) scroll_rows(i, last, k - i);
            continue;
        }
        if (give_up) continue;
        // The new line is not on screen. j first walks down to the first row with no recorded line
        // or with the end-of-buffer marker, which can take the row pushed down.
        int j = i;
        while (j < last && Rows[static_cast<size_t>(j)].line && Rows[static_cast<size_t>(j)].line != &Eob_Line) j++;
        // When no such row comes before the last, j becomes the row before the first where the
        // following new lines line up with rows already shown. Example: a line replacing another
        // at row i, with the next line already shown at row i + 1, gives j == i and no scroll.
        if (i != last && j == last) {
            j = last;
            Line* m = nl;
            for (int d = 1; i + d <= last; d++) {
                m = line_after(m);
                if (!m) {
                    j = i + d;
                    break;
                }
                if (Rows[static_cast<size_t>(i + d)].line == m) {
                    j = i + d - 1;
                    break;
                }
            }
        }
        if (j < i) j = i;
        // Pushes rows i..j down by one so row i opens for the new line.
        if (j > i && region_has_content(i, j)) scroll_rows(i, j, -1);
    }
    carry_out_scroll();
    if (give_up) touch_window();
}

// ---- the region ------------------------------------------------------------------------

// Gives the rows of w the parts of their lines inside the region (only the
// current window, only with HIGHLIGHT and a visible mark); rows whose part
// changed are marked changed.
static void mark_region_rows(Window* w, Line* top, bool current) {
    // from and to hold the region ordered by line number, then by position within the line; on
    // stays false outside the current window and without HIGHLIGHT or a visible mark.
    int from_n = 0, to_n = -1, from_p = 0, to_p = 0;
    Mark* m = CBuf->marks;
    bool on = current && HIGHLIGHT && CBuf->visible_marks && m && m->line;
    if (on) {
        int pn = LineNum + CBuf->nup;
        if (m->n < pn || (m->n == pn && m->point <= Point)) {
            from_n = m->n; from_p = m->point; to_n = pn; to_p = Point;
        } else {
            from_n = pn; from_p = Point; to_n = m->n; to_p = m->point;
        }
    }
    int n = w->top_mark.n;
    Line* l = top;
    for (int r = w->top; r < w->top + w->rows; r++, n++) {
        Screen_Row& s = Rows[static_cast<size_t>(r)];
        int rs = -1, re = -1;
        // Rows count absolute line numbers from the window's top mark: inside lines span the whole
        // line, the first starts at the earlier of mark and point, and the last ends at the later
        // one.
        if (on && l && n >= from_n && n <= to_n) {
            rs = n == from_n ? from_p : 0;
            re = n == to_n ? to_p : l->len;
        }
        // A row is marked changed only when its part differs, which also clears the colouring of
        // rows that left the region.
        if (rs != s.region_start || re != s.region_end) {
            s.region_start = rs;
            s.region_end = re;
            s.changed = 1;
        }
        if (l) l = line_after(l);
    }
}

// ---- panning -----------------------------------------------------------------------------

static int row_of_line_in(Window* w, Line* l) {
    // Returns 0 when l is not shown, since rows count from 1.
    for (int r = w->top; r < w->top + w->rows; r++)
        if (Rows[static_cast<size_t>(r)].line == l) return r;
    return 0;
}

// Redraws l on its row of the current window, if it is shown there.
static void redraw_line_row(Line* l) {
    // Rows of a window showing another buffer, or of a trashed window, are not redrawn here.
    if (MWindow->buffer != CBuf || MWindow->trashed) return;
    if (int r = row_of_line_in(MWindow, l)) draw_line(l, r);
}

// c is the point's column relative to the window's left edge, from 0, and w the cells a line may
// use. An offset in force is kept while c stays strictly inside it; otherwise a new one is chosen.
// Example: width 80, pan 20, window column 1 and c = 100 gives offset 100 - 79 + 20 = 41, putting
// the cursor in column 60.
static void apply_pan() {
    int p = HORIZONTAL_PAN < 0 ? -HORIZONTAL_PAN : HORIZONTAL_PAN;
    int w = SCREEN_WIDTH - 1;
    int wc = MWindow->column - 1;
    int c = Current_Column - 1 - wc;
    Line* old = Pan_Line;
    int old_offset = Pan_Offset;
    int offset = old == CLine ? old_offset : 0;
    if (old && old != CLine) {
        // The cursor left the panned line: it goes back unshifted.
        Pan_Line = nullptr;
        Pan_Offset = 0;
        redraw_line_row(old);
    }
    if (!(c > offset && c < offset + w)) {
        if (c >= w) offset = c - w + p;
        else if (c == 0 && wc == 0) offset = 0;
        else if (c <= 1) offset = c - p - 1;
        else offset = 0;
    }
    // The shift may not start the view before line column 1.
    if (offset < -wc) offset = -wc;
    Pan_Line = nullptr;
    Pan_Offset = 0;
    // A negative HORIZONTAL_PAN moves the window's own column, and so every line in it.
    if (offset && HORIZONTAL_PAN < 0) {
        MWindow->column += offset;
        touch_window();
    } else if (offset) {
        Pan_Line = CLine;
        Pan_Offset = offset;
        // The point's line is redrawn only when it became the panned line or its offset changed.
        if (old != CLine || old_offset != offset) redraw_line_row(CLine);
    } else if (old == CLine && old_offset) {
        redraw_line_row(CLine);
    }
}

// ---- the cursor ------------------------------------------------------------------------

void place_cursor() {
    // Finds the window row that shows CLine, or the end-of-buffer row when CLine is the buffer's
    // last line, then moves the console cursor to the point's column there.
    if (!Display_Open || !MWindow || MWindow->trashed) return;
    Cursor_Needs_Placing = 0;
    int row = 0;
    for (int r = MWindow->top; r < MWindow->top + MWindow->rows; r++) {
        Line* l = Rows[static_cast<size_t>(r)].line;
        if (l == CLine || (l == &Eob_Line && CLine == CBuf->last_line)) {
            row = r;
            break;
        }
    }
    // A point after the line's trailing newline is pulled back onto it, outside the minibuffer,
    // before its column is measured.
    if (CLine && Point >= CLine->len && Point > 0 && line_ends_in_newline(CLine) && CBuf != Mini_Buffer)
        Point = CLine->len - 1;
    if (!row) {
        error("Point not visible in Window.");
        return;
    }
    // Inside update the cached column is used, and the assignment also sets Current_Column from
    // it.
    int column = Column_Fresh && Column_Line == CLine && Column_Point == Point ? (Current_Column = Column_Value) : what_column();
    // Converts the line column to a window column, subtracting the window's first column and any
    // pan, then clamps it to 1..width.
    int col = column + 1 - MWindow->column - (CLine == Pan_Line ? Pan_Offset : 0);
    if (col < 1) col = 1;
    if (col > MWindow->width) col = MWindow->width;
    console_ops->move_cursor(row - 1, col - 1);
    Cursor_Row = row;
    Cursor_Col = col;
    // Vertical motion keeps the display column the cursor was put on.
    if (!Last_Motion) Goal_Column = column;
}

int is_eob_line(const Line* l) { return l == &Eob_Line; }

// Before any placement, Cursor_Row is 0 and the stored column is returned.
void cursor_position(int* row, int* col) {
    *row = Cursor_Row;
    // Typing moves the cursor without an update; the column follows the point's.
    *col = MWindow && Cursor_Row ? Current_Column + 1 - MWindow->column : Cursor_Col;
}

// ---- the update -------------------------------------------------------------------------

static bool input_waiting() { return input_pending(0) != 0; }

// Returns 0 when the update is held back or interrupted by input, 1 otherwise. It walks the window
// ring through other_window from MWindow back to it, choosing a top line, scrolling, setting
// region parts and drawing changed rows, then the status line.
int update_windows(Line* hint, int force) {
    if (BATCH || !Display_Open || !MWindow) return 0;
    if (!force && (Display_Hooks.macro_executing() || Display_Hooks.prefix_pending() || input_waiting())) return 0;
    if (MWindow->buffer != CBuf) return 0;
    if (full_update_pending) {
        full_update_pending = 0;
        touch_all_windows();
    }
    save_window_point();
    CBuf->linenum = LineNum;
    CBuf->max_linenum = Max_LineNum;
    // The region can change on any row as the point moves, so the whole window is redrawn while
    // marks are visible.
    if (HIGHLIGHT && CBuf->visible_marks) MWindow->trashed = 1;
    bool time_overdue = false;
    if (DISPLAY_TIME) {
        Window_Update_Time = time(nullptr);
        time_overdue = Window_Update_Time - time_text_made() > 45;
    }
    // Shortcut for an untouched current window: with one window, or line numbers and a motion,
    // only the status line is redrawn when its content may have changed; a bare motion draws
    // nothing, leaving update to place the cursor.
    if (!force && !MWindow->trashed) {
        if (MWindow->next == MWindow || (LINENUMBERS && Last_Motion)) {
            if (LINENUMBERS || time_overdue) {
                draw_status_line(0);
                return 1;
            }
        }
        if (Last_Motion) return 1;
    }
    Window* start = MWindow;
    do {
        Window* w = MWindow;
        if (!is_message_window(w)) {
            if (WANT_SYNTAX_HIGHLIGHT) prepare_highlighting();
            else end_highlighting();
            // The caller's hint applies only to the starting window.
            Line* top = (w == start && hint) ? hint : top_line_for_window();
            if (!top) top = CLine;
            w->top_mark.line = top;
            w->top_mark.point = 0;
            w->top_mark.n = absolute_number(top);
            if (no_scroll == 0) scroll_window(w, top);
            mark_region_rows(w, top, w == start);
            bool eob_drawn = false;
            Line* l = top;
            for (int r = w->top; r < w->top + w->rows; r++) {
                Line* nl = l;
                Line* draw = nl;
                // The marker is drawn once per window, on the first row past the buffer's end or
                // on an empty last line.
                if (WANT_EOB && !eob_drawn && !(CBuf->flags & READ_ONLY) &&
                    (!nl || (nl->len == 0 && nl == CBuf->last_line))) {
                    draw = &Eob_Line;
                    eob_drawn = true;
                }
                Screen_Row& s = Rows[static_cast<size_t>(r)];
                // Rows showing the right line and not marked changed cost nothing.
                if (s.line != draw || s.changed) draw_line(draw, r);
                l = line_after(nl);
            }
            end_highlighting();
            // Pending input interrupts after a window: MWindow is brought back to the starting
            // window and that window is touched.
            if (!force && input_waiting()) {
                while (MWindow != start) other_window();
                touch_window();
                return 0;
            }
            draw_status_line(w == start ? 0 : 1);
            w->trashed = 0;
        }
        other_window();
    } while (MWindow != start);
    return 1;
}

// Order of work: hold back for input unless an error or message must be shown, run the timer hook,
// fill the column cache, pan, show an error or a message, update the windows, then the top status
// line, the cursor and a flush.
void update(Line* hint, int force, int keep_message) {
    if (BATCH || !Display_Open || !MWindow) return;
    if (!force && !Error_Code && !Keyboard_Quit && !Error_Message[0] && input_waiting()) {
        touch_window();
        return;
    }
    if (DISPLAY_TIME) {
        // Later checks compare with the time the last window update read, not a fresh clock
        // reading.
        if (!Timer_Time) {
            Timer_Time = Window_Update_Time ? Window_Update_Time : time(nullptr);
        } else if (Window_Update_Time - Timer_Time > 30) {
            Timer_Time = Window_Update_Time;
            // A true result from the hook clears keep_message, so the message area is refreshed.
            if (qwel::is_defined("update_timer_hook") == 2 && qwel::run_hook("update_timer_hook", nullptr, nullptr))
                keep_message = 0;
        }
    }
    if (full_update_pending) {
        full_update_pending = 0;
        touch_all_windows();
    }
    Column_Value = what_column();
    Column_Fresh = true;
    Column_Line = CLine;
    Column_Point = Point;
    if (HORIZONTAL_PAN) {
        apply_pan();
    } else if (Pan_Line) {
        Line* old = Pan_Line;
        Pan_Line = nullptr;
        Pan_Offset = 0;
        if (MWindow->buffer == CBuf)
            if (int r = row_of_line_in(MWindow, old)) Rows[static_cast<size_t>(r)].changed = 1;
    }
    // An error always replaces a kept message.
    if (Error_Code) {
        keep_message = 0;
        if (!Error_Message[0] && !Keyboard_Quit) qwel::qwel_error(nullptr);
    }
    bool place = false;
    // An error or quit message forces the window update (force 1) so pending input cannot hold it
    // back.
    if (!keep_message && (Error_Message[0] || Keyboard_Quit)) {
        draw_message(Error_Message);
        Keyboard_Quit = 0;
        qwel::restart_interpreter(0);
        Error_Code = 0;
        set_message_line_in_use();
        update_windows(hint, 1);
        refresh_message_area();
    } else if (!keep_message && MESSAGE_BUFFER[0]) {
        // A held-back update jumps past clearing MESSAGE_BUFFER, so the message stays for a later
        // update.
        if (!update_windows(hint, force)) goto finish;
        set_message_line_in_use();
        draw_message(MESSAGE_BUFFER);
        refresh_message_area();
    } else {
        // The cursor is placed after a trashed window, several windows or a motion, even when no
        // row was written.
        place = MWindow->trashed || MWindow->next != MWindow || Last_Motion;
        if (!keep_message) refresh_message_area();
        if (!update_windows(hint, force)) goto finish;
    }
    if (!keep_message) {
        MESSAGE_BUFFER[0] = 0;
        Error_Message[0] = 0;
    }
    // The top status line is drawn only when windows do not start on row 1 and row 1 is marked
    // changed.
    if (TOP_WINDOW_ROW != 1 && Rows[1].changed) draw_top_status_line();
finish:
    if (Cursor_Needs_Placing || place) place_cursor();
    // Clearing the cache makes later place_cursor calls outside an update measure the column
    // again.
    Column_Fresh = false;
    console_ops->flush();
}

int redraw() {
    if (BATCH || !Display_Open || !MWindow) return 0;
    console_ops->reset_region();
    console_ops->close_cell();
    console_ops->reset_color();
    console_ops->clear_screen();
    // Emptying every entry after clearing the console makes the update draw every row from
    // scratch.
    for (size_t r = 1; r < Rows.size(); r++) empty_row(Rows[r]);
    bool was_trashed = MWindow->trashed;
    Window* w = MWindow;
    do {
        w->trashed = 1;
        w = w->next;
    } while (w != MWindow);
    if (Message_Window) Message_Window->trashed = 1;
    Line* hint = nullptr;
    // The old top line is passed as the hint only when CLine is within the window's rows below it.
    if (!was_trashed && MWindow->buffer == CBuf) {
        // The old top line stays when the point is still within the window.
        Line* top = MWindow->top_mark.line;
        int i = 0;
        for (Line* l = CLine; l && i < MWindow->rows; l = line_before(l), i++)
            if (l == top) hint = top;
    }
    update(hint, 0, 0);
    return 0;
}

// ---- opening and closing -------------------------------------------------------------

void init_display(int query) {
    if (BATCH) return;
    // With query the console size is read and clamped to 4..75 rows and at least 4 columns. While
    // windows exist the resize goes to change_screen_size and nothing is reallocated here.
    if (query) {
        int cols = SCREEN_WIDTH, rows = SCREEN_HEIGHT;
        console_ops->read_screen_size(&cols, &rows);
        if (rows < 4) rows = 4;
        if (rows > 75) rows = 75;
        if (cols < 4) cols = 4;
        if (MWindow) {
            change_screen_size(cols, rows);
            return;
        }
        SCREEN_WIDTH = cols;
        SCREEN_HEIGHT = rows;
    }
    console_ops->open_console();
    try {
        // One entry per row plus row 0, which is never used; each row gets SCREEN_WIDTH + 3 cells
        // in both vectors.
        Rows.assign(static_cast<size_t>(SCREEN_HEIGHT + 1), Screen_Row{});
        for (Screen_Row& s : Rows) {
            s.shown.assign(static_cast<size_t>(SCREEN_WIDTH + 3), Blank);
            s.next.assign(static_cast<size_t>(SCREEN_WIDTH + 3), Blank);
            empty_row(s);
        }
    } catch (const std::bad_alloc&) {
        exit_error("init_display(): malloc error.");
    }
    Pan_Line = nullptr;
    Pan_Offset = 0;
    Display_Open = 1;
}

void reset_display() {
    if (!Display_Open || BATCH) return;
    Display_Open = 0;
    console_ops->close_console();
    console_ops->flush();
    Rows.clear();
    Rows.shrink_to_fit();
}

int display_exists() { return Display_Open; }

// ---- redisplay requests from the text store --------------------------------------------

void touch_line(int kind) {
    if (!MWindow) return;
    bool skip_current = false;
    if (In_Place_Change) {
        In_Place_Change = 0;
        if ((kind == CHANGE_DELETE || kind == CHANGE_INSERT) && MWindow->next == MWindow) return;
        skip_current = true;
    } else {
        MWindow->trashed = 1;
    }
    bool forget = kind == CHANGE_DELETE_LINE || kind == CHANGE_JOIN_LINE;
    if (forget && CLine == Pan_Line) Pan_Line = nullptr;
    // With a full update pending every row is redrawn anyway, so rows are not marked.
    if (full_update_pending || !Display_Open) return;
    Window* w = MWindow;
    do {
        if (!(skip_current && w == MWindow)) {
            for (int r = w->top; r < w->top + w->rows; r++) {
                Screen_Row& s = Rows[static_cast<size_t>(r)];
                if (s.line != CLine) continue;
                s.changed = 1;
                w->trashed = 1;
                if (forget) s.line = nullptr;
            }
        }
        w = w->next;
    } while (w != MWindow);
}

// ---- the typing fast paths ---------------------------------------------------------------

// Index of the cursor's cell in its row, or -1 when the record does not show
// the point's line there.
static int cursor_cell() {
    // The cell index comes from Current_Column and the window's column alone, and is -1 when the
    // cursor row is unset or the index falls outside the row.
    if (!Display_Open || !MWindow || Cursor_Row < 1 || Cursor_Row >= static_cast<int>(Rows.size())) return -1;
    int i = Current_Column - MWindow->column;
    if (i < 0 || i >= SCREEN_WIDTH) return -1;
    return i;
}

// Keeps the shown cells in step with a character placed at the cursor: cells from the cursor on
// move right by one, the last cell dropping off. Only the low byte is stored, and a space does not
// set has_content.
void note_cell_inserted(int c) {
    int i = cursor_cell();
    if (i < 0) return;
    std::vector<Cell>& cells = Rows[static_cast<size_t>(Cursor_Row)].shown;
    for (int k = SCREEN_WIDTH - 1; k > i; k--) cells[static_cast<size_t>(k)] = cells[static_cast<size_t>(k - 1)];
    cells[static_cast<size_t>(i)] = Cell{static_cast<uint32_t>(c & 0xFF), 0, 0};
    if (c > ' ') Rows[static_cast<size_t>(Cursor_Row)].has_content = 1;
}

// Cells after the cursor move left by one; the last cell keeps its old value.
void note_cell_deleted() {
    int i = cursor_cell();
    if (i < 0) return;
    std::vector<Cell>& cells = Rows[static_cast<size_t>(Cursor_Row)].shown;
    for (int k = i; k < SCREEN_WIDTH - 1; k++) cells[static_cast<size_t>(k)] = cells[static_cast<size_t>(k + 1)];
}

// Returns 1 only when the current window shows CLine on the cursor's row, that line is not panned,
// and neither syntax colouring nor match highlighting has to be recomputed around the new cell.
int fast_path_screen_ok() {
    if (!Display_Open || !MWindow || MWindow->buffer != CBuf) return 0;
    if (Cursor_Row < MWindow->top || Cursor_Row >= MWindow->top + MWindow->rows) return 0;
    if (Rows[static_cast<size_t>(Cursor_Row)].line != CLine) return 0;
    if (Pan_Line == CLine && Pan_Offset) return 0;
    // A coloured line would have to be coloured again around the new cell.
    if (WANT_SYNTAX_HIGHLIGHT && buffer_is_coloured(CBuf)) return 0;
    if (match_highlight_on()) return 0;
    return 1;
}

// Trashes the current window and marks every row of it that records CLine as changed; while the
// display is closed only the window is trashed.
void refresh_window_record() {
    if (!MWindow) return;
    MWindow->trashed = 1;
    if (!Display_Open) return;
    for (int r = MWindow->top; r < MWindow->top + MWindow->rows; r++)
        if (Rows[static_cast<size_t>(r)].line == CLine) Rows[static_cast<size_t>(r)].changed = 1;
}

} // namespace mox
