// edit/motion.cpp -- the primitive motions, display columns, character skips
// and the keyboard motion commands (goal column, boundary messages, paging).
#include "edit/motion.h"

#include "display/screen.h"
#include "display/window.h"
#include "edit/editcmds.h"
#include "platform/messages.h"
#include "edit/search.h"
#include "main/stubs.h"
#include "qwel/casetab.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace mox {

// Starts at column 1; bol resets it to 1, the character commands set it to the column they reach,
// and line_cmd keeps it across a run of vertical motions.
int Goal_Column = 1;
int DISPLAY_EIGHT_BIT = 0;
// Disabled at start, because only a value above 0 gives a byte class 0 in the width table.
int MOX_CSI = -1;
int Current_Column = 1;
// While this is null, line_cmd moves between the minibuffer's lines like any other buffer.
int (*Mini_Line_Motion)(int dir) = nullptr;
std::string Mini_Prompt;

// Where the last page_up / page_down started (absolute line number and Point).
static int Page_Line = 0;
// Page_Line is stored as LineNum plus the buffer's nup, and go_to_page_memory subtracts the
// buffer's nup again before calling goto_line.
static int Page_Point = 0;

// ---- display columns -------------------------------------------------------

static unsigned char Width_Table[256];
// The settings the table was last built from; byte_display_class compares them with the live
// values and rebuilds on any difference.
static int Width_Built = 0, Width_Eight_Bit = 0, Width_Selective = 0, Width_Csi = 0;

static void build_width_table() {
    for (int c = 0; c < 256; c++) {
        if (c < 32 || c == 127) Width_Table[c] = 2;
        else if (c < 127) Width_Table[c] = 1;
        else if (c < 160 || c == 255) Width_Table[c] = 3;
        else Width_Table[c] = 2;
    }
    // For example, DISPLAY_EIGHT_BIT 160 makes bytes 160..255 one column wide, and any value from
    // 1 to 128 starts the range at 128.
    if (DISPLAY_EIGHT_BIT > 0)
        for (int c = DISPLAY_EIGHT_BIT > 128 ? DISPLAY_EIGHT_BIT : 128; c < 256; c++) Width_Table[c] = 1;
    if (SELECTIVE_DISPLAY < 0) Width_Table['\r'] = 3;
    // Applied last, so the CSI byte is class 0 even when an earlier rule gave it a width.
    if (MOX_CSI > 0) Width_Table[MOX_CSI & 255] = 0;
    Width_Built = 1;
    Width_Eight_Bit = DISPLAY_EIGHT_BIT;
    Width_Selective = SELECTIVE_DISPLAY;
    Width_Csi = MOX_CSI;
}

// The call to byte_display_class only runs the rebuild check, so the returned table matches the
// current settings.
const unsigned char* display_width_table() {
    byte_display_class(0);
    return Width_Table;
}

int byte_display_class(int c) {
    if (!Width_Built || Width_Eight_Bit != DISPLAY_EIGHT_BIT || Width_Selective != SELECTIVE_DISPLAY ||
        Width_Csi != MOX_CSI)
        build_width_table();
    return Width_Table[c & 255];
}

// Example under UTF8_MODE with DISPLAY_EIGHT_BIT 128: byte 0xC3 (195) is class 1 in the table, but
// here it becomes 2 because it is at least 160.
int display_byte_class(int c) {
    int cls = byte_display_class(c);
    // Under UTF-8 a byte that is not part of a well-formed character is never
    // sent to the terminal as it is.
    if (cls == 1 && c >= 128 && UTF8_MODE) cls = c < 160 || c == 255 ? 3 : 2;
    return cls;
}

// The column after the character at d[*i] when it starts at column col (TAB:
// the next stop); *i moves onto the character's last byte (a class-0 byte is
// shown with the byte after it, which is passed too).
int column_after(const unsigned char* d, int* i, int len, int col) {
    int c = d[*i];
    // utf8_char_at gives the byte count n and the display width w. A zero n (no well-formed
    // character here) falls through to the single-byte rules below.
    if (c >= 0x80 && UTF8_MODE) {
        uint32_t cp;
        int w;
        int n = utf8_char_at(d, *i, len, &cp, &w);
        if (n) {
            *i += n - 1;
            return col + w;
        }
    }
    // Columns count from 1, so with TAB 8 a TAB starting at column 1 or 5 ends at 9, and one
    // starting at 9 ends at 17.
    if (c == '\t' && TAB > 0) return ((col - 1) / TAB + 1) * TAB + 1;
    int cls = display_byte_class(c);
    // The class-0 byte and the byte after it are consumed together and add no columns.
    if (cls == 0) (*i)++;
    return col + cls;
}

int plain_run(const unsigned char* d, int i, int end) {
    // The byte that MOX_CSI names ends a plain run even though it may be printable.
    int csi = MOX_CSI > 0 ? (MOX_CSI & 255) : -1; // shown with the byte after it
    int start = i;
    // The eight-byte scan is used only when the CSI byte is not printable ASCII, because the block
    // test below cannot single out one printable byte.
    if (csi < 0x20 || csi > 0x7E) {
        constexpr uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
        for (; end - i >= 8; i += 8) {
            uint64_t x;
            // memcpy reads the eight bytes without any alignment requirement.
            memcpy(&x, d + i, 8);
            // The high bit of a lane is set by the subtraction for a byte below 0x20; masking with
            // ~x drops bytes that already had their high bit.
            uint64_t below = (x - ones * 0x20) & ~x & high; // some byte below a blank
            // Adding 1 carries 0x7F into the high bit, and OR-ing x catches bytes from 0x80. Any
            // flagged block stops the fast loop, and the byte loop below then finds the exact end.
            uint64_t above = ((x + ones) | x) & high;       // some byte above '~'
            if (below | above) break;
        }
    }
    while (i < end && d[i] >= 0x20 && d[i] <= 0x7E && d[i] != csi) i++;
    return i - start;
}

// Walks the prompt with column_after from column 1, so a plain six-byte prompt gives 6.
int prompt_columns() {
    const auto* d = reinterpret_cast<const unsigned char*>(Mini_Prompt.data());
    int len = static_cast<int>(Mini_Prompt.size());
    int col = 1;
    for (int i = 0; i < len; i++) col = column_after(d, &i, len, col);
    return col - 1;
}

int what_column() {
    int col = 1;
    if (CLine) {
        int end = Point < CLine->len ? Point : CLine->len;
        // A character starting before the point ends at most 3 bytes after it.
        const unsigned char* d = line_span(CLine, 0, end + 4 < CLine->len ? end + 4 : CLine->len);
        const unsigned char* width = display_width_table();
        for (int i = 0; i < end; i++) {
            // For a run of 5 plain bytes, 4 columns are added here and the fifth byte goes through
            // the width-table branch, so the loop's own i++ stays in step.
            if (int run = plain_run(d, i, end); run > 1) { // one column each; the last goes below
                col += run - 1;
                i += run - 1;
            }
            int c = d[i];
            // Plain bytes take their width-table columns; the rest goes the long way.
            if (c != '\t' && c != '\r' && (c < 0x80 || !UTF8_MODE) && width[c]) {
                col += width[c];
                continue;
            }
            // Under any nonzero selective display, counting stops at the first CR, so the text
            // after it adds no columns.
            if (SELECTIVE_DISPLAY && c == '\r') break;
            col = column_after(d, &i, CLine->len, col);
        }
    }
    // In the minibuffer shown in the message window, the prompt's width is added so that the
    // column matches the screen.
    if (MWindow && is_message_window(MWindow) && CBuf == Mini_Buffer) col += prompt_columns();
    Current_Column = col;
    return col;
}

// A character is at most 4 bytes long: these look no further.
int char_length_at_point() {
    int end = Point + 4 < CLine->len ? Point + 4 : CLine->len;
    return utf8_length_at(line_span(CLine, Point, end), Point, end);
}

int char_length_before_point() {
    return utf8_length_before(line_span(CLine, Point > 4 ? Point - 4 : 0, Point), Point);
}

// Stops before the first character whose end column would pass the target. With TAB 8 and the line
// "\tx", target 5 leaves Point on the TAB (0), while target 9 puts Point on 'x' (1).
void point_to_column(int target) {
    Point = 0;
    if (!CLine) return;
    int end = eol_offset();
    const unsigned char* d = line_text(CLine);
    int col = 1;
    if (MWindow && is_message_window(MWindow) && CBuf == Mini_Buffer) col += prompt_columns();
    int i = 0;
    while (i < end) {
        if (SELECTIVE_DISPLAY < 0 && d[i] == '\r') break;
        int j = i;
        int after = column_after(d, &j, CLine->len, col);
        if (after > target) break;
        col = after;
        i = j + 1;
    }
    // The clamp keeps Point before the line end when every character fit.
    Point = i < end ? i : end;
}

int goto_column_best_try(int c) {
    if (c < 1) c = 1;
    // Going to the line end first means a line shorter than c returns its end column; a 3-column
    // line asked for column 10 returns 4.
    eol();
    if (what_column() > c) point_to_column(c);
    return what_column();
}

void goto_column(int c) {
    if (c < 1) c = 1;
    int r = goto_column_best_try(c);
    // Pads by the columns still missing, so r 4 and c 10 give whitespace(6), and r >= c inserts
    // nothing.
    whitespace(c - r);
}

void whitespace(int n) {
    if (n <= 0) return;
    if (refuse_read_only(CBuf)) return;
    // c0 and c1 are 0-based columns. With TAB 8, c0 5 and n 10 give c1 15, which crosses one stop:
    // 1 TAB fills 3 columns and 15 % 8 = 7 blanks fill the rest.
    int c0 = what_column() - 1;
    int c1 = c0 + n;
    int tabs = 0, blanks = n;
    if (TAB > 0) {
        int t = c1 / TAB - c0 / TAB;
        if (t > 0) {
            tabs = t;
            blanks = c1 % TAB;
        }
    }
    // Byte-repeat insertion takes at most 255 copies at a time.
    for (; tabs > 0; tabs -= 255) insert_char_n('\t', tabs < 255 ? tabs : 255);
    for (; blanks > 0; blanks -= 255) insert_char_n(' ', blanks < 255 ? blanks : 255);
}

// ---- primitive motions -----------------------------------------------------

void bob() { text_bob(); }

void eob() { text_eob(); }

// Only bol resets the goal column; eol leaves it as it was.
void bol() {
    Point = 0;
    Goal_Column = 1;
}

void eol() { Point = eol_offset(); }

int bobp() { return CLine == CBuf->first_line && Point == 0; }
int eobp() { return CLine == CBuf->last_line && eolp(); }
int bolp() { return Point == 0; }

// An empty line counts as its own end. The minibuffer's line is compared with its full length, and
// other buffers with eol_offset.
int eolp() {
    if (!CLine || CLine->len == 0) return 1;
    if (CBuf == Mini_Buffer) return Point >= CLine->len;
    return Point >= eol_offset();
}

// Lines of length 0 are crossed without counting toward n, but all of them come off LineNum. When
// some line was counted, the point ends at that line's end; otherwise it stays at 0.
int up(int n) {
    Point = 0;
    if (!CLine) return 0;
    int count = 0, moved = 0;
    while (count < n && CLine->prev) {
        CLine = CLine->prev;
        moved++;
        if (CLine->len == 0) continue; // an empty line is passed without counting
        count++;
    }
    if (count) eol();
    LineNum -= moved;
    return count;
}

int down(int n) { return CLine ? lines_down(n) : 0; }

// In the minibuffer the motion stops at the end of the line. Elsewhere each line break counts as
// one character: from Point 0 on "ab\n", right(4) counts 2 bytes, then 1 for the break, then moves
// 1 into the next line.
int right(int n) {
    if (n < 0 || !CLine) return 0;
    if (CBuf == Mini_Buffer) {
        int k = CLine->len - Point;
        if (n < k) k = n;
        Point += k;
        return k;
    }
    int count = 0;
    for (;;) {
        int end = eol_offset();
        int k = end - Point;
        if (k > n) k = n;
        if (k > 0) {
            Point += k;
            count += k;
            n -= k;
        }
        if (n == 0) return count;
        if (Point < CLine->len && line_byte(CLine, Point) == '\n') {
            count++;
            n--;
        }
        if (!CLine->next) {
            // The point stays before the buffer's final newline.
            if (Point < CLine->len && line_byte(CLine, Point) == '\n') count--;
            return count;
        }
        CLine = CLine->next;
        Point = 0;
        LineNum++;
    }
}

int left(int n) {
    if (n < 0 || !CLine) return 0;
    if (CBuf == Mini_Buffer) {
        int k = n < Point ? n : Point;
        Point -= k;
        return k;
    }
    int count = 0;
    // Each pass uses up the bytes before the point plus the break into the line above. up(1)
    // leaves Point at that line's end, and the loop continues from there.
    while (n > Point) {
        int k = Point + 1; // the bytes before the point and the line break
        count += k;
        n -= k;
        if (up(1) == 0) {
            Point = 0;
            // At the top there was no break to cross, so the last counted break is taken back.
            return count - 1;
        }
    }
    Point -= n;
    return count + n;
}

// ---- character sets and skipping -------------------------------------------

void parse_char_set(const char* chars, Char_Set* set) {
    memset(set->in, 0, sizeof set->in);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(chars);
    bool complement = false;
    if (*s == '^') {
        complement = true;
        s++;
    } else if (*s == '\\') {
        s++;
    }
    while (*s) {
        unsigned a = *s;
        // "a-" at the end is not a range, so both 'a' and '-' become members. A range with its
        // first byte above its last adds nothing.
        if (s[1] == '-' && s[2]) {
            unsigned b = s[2];
            for (unsigned c = a; c <= b; c++) set->in[c] = 1;
            s += 3;
        } else {
            set->in[a] = 1;
            s++;
        }
    }
    if (complement) {
        for (int c = 0; c < 256; c++) set->in[c] = !set->in[c];
        // The newline is left out of a complement, so skipping with such a set never crosses a
        // line.
        set->in['\n'] = 0;
    }
}

void skip_char_set(const Char_Set* set) {
    if (!CLine) return;
    int lines = 0;
    for (;;) {
        // The span is indexed by absolute offsets in the line, so d[Point] is the byte at the
        // point. The newline byte is tested like any other.
        const unsigned char* d = line_span(CLine, Point, CLine->len);
        while (Point < CLine->len) {
            if (!set->in[d[Point]]) {
                LineNum += lines;
                return;
            }
            Point++;
        }
        if (!CLine->next) {
            LineNum += lines;
            // When every byte to the end of the buffer is a member, the point goes to eob.
            eob();
            return;
        }
        CLine = CLine->next;
        Point = 0;
        lines++;
    }
}

void bskip_char_set(const Char_Set* set) {
    if (!CLine) return;
    int lines = 0;
    for (;;) {
        const unsigned char* d = line_span(CLine, 0, Point);
        while (Point > 0) {
            if (!set->in[d[Point - 1]]) {
                LineNum -= lines;
                return;
            }
            Point--;
        }
        // When the newline is not in the set, the skip stops at the start of the line.
        if (!set->in['\n']) break;
        if (!CLine->prev) {
            LineNum -= lines;
            bob();
            return;
        }
        CLine = CLine->prev;
        lines++;
        // Landing before the previous line's newline treats that newline as already skipped.
        Point = CLine->len > 0 ? CLine->len - 1 : 0; // the newline counts as skipped
    }
    LineNum -= lines;
}

void skip_white() {
    if (!CLine) return;
    int end = eol_offset();
    while (Point < end && (line_byte(CLine, Point) == ' ' || line_byte(CLine, Point) == '\t')) Point++;
}

void skip_chars(const char* chars) {
    Char_Set set;
    parse_char_set(chars, &set);
    skip_char_set(&set);
}

void bskip_chars(const char* chars) {
    Char_Set set;
    parse_char_set(chars, &set);
    bskip_char_set(&set);
}

// An empty string always matches. Bytes are compared across line ends, newlines included. With
// CASE_SEARCH 0 both sides go through the upper-case table, so "abc" matches "ABC". Running off
// the buffer's end means no match.
int looking_at(const char* str) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
    if (!*s) return 1;
    if (!CLine) return 0;
    qwel::init_case_tables();
    const unsigned char* upper = qwel::Upper_Case_Table;
    bool fold = CASE_SEARCH == 0;
    Line* l = CLine;
    int p = Point;
    while (*s) {
        while (p >= l->len) {
            l = l->next;
            if (!l) return 0;
            p = 0;
        }
        int a = *s, b = line_byte(l, p);
        if (fold) {
            a = upper[a];
            b = upper[b];
        }
        if (a != b) return 0;
        s++;
        p++;
    }
    return 1;
}

int buffer_visible(const char* name) {
    Buffer* b = find_buffer(name);
    return b ? count_windows_showing(b) : 0;
}

// ---- commands ---------------------------------------------------------------

static bool window_trashed() { return MWindow && MWindow->trashed; }

// After the typing fast path skipped the screen update, the update's record of
// the window's lines is stale: the next motion asks for it to be refreshed.
static void refresh_after_typing(int (*self)()) {
    // Only the first motion after typing or deleting asks for the refresh. When that motion is
    // repeated, Last_Command_Function equals self and the call returns at once.
    const void* last = Last_Command_Function;
    if (!last || last == reinterpret_cast<const void*>(self)) return;
    if (last == reinterpret_cast<const void*>(&self_insert_cmd) ||
        last == reinterpret_cast<const void*>(&delete_char_cmd) ||
        last == reinterpret_cast<const void*>(&backward_delete_char) ||
        last == reinterpret_cast<const void*>(&backward_delete_char_untabify))
        refresh_window_record();
}

int beg_of_buffer() {
    bob();
    return 1;
}

int end_of_buffer() {
    eob();
    return 1;
}

int beg_of_line() {
    bol();
    return 1;
}

int previous_char_cmd() {
    Last_Motion = 1;
    if (bobp()) {
        error("Top Of Buffer.");
        return 0;
    }
    // At a line start the motion is one step across the break; elsewhere it is the byte length of
    // the character before the point.
    bool at_start = Point == 0;
    left(at_start ? 1 : char_length_before_point());
    Goal_Column = what_column();
    refresh_after_typing(previous_char_cmd);
    // Returns 1 when the point crossed into another line or the window is trashed, and 0 for a
    // move within the line.
    return at_start || window_trashed();
}

int next_char_cmd() {
    Last_Motion = 1;
    refresh_after_typing(next_char_cmd);
    // At a line end the character is the newline, so the point crosses to the next line; right
    // returns 0 only at the end of the buffer.
    if (!right(char_length_at_point())) {
        error("End Of Buffer.");
        return 0;
    }
    Goal_Column = what_column();
    return Point == 0 || window_trashed();
}

// Vertical motion shared by previous_line_cmd (dir -1) and next_line_cmd (+1).
static int line_cmd(int dir, int (*self)()) {
    if (CBuf == Mini_Buffer && Mini_Line_Motion) return Mini_Line_Motion(dir);
    Line* to = dir < 0 ? CLine->prev : CLine->next;
    if (!to) {
        error(dir < 0 ? "Top Of Buffer." : "End Of Buffer.");
        return 0;
    }
    // A line holding only its own newline is passed to compact_newline_line before the point
    // leaves it.
    if (CLine->len == 1 && CLine->data != Shared_Newline) compact_newline_line();
    int c = what_column();
    // The goal column survives vertical and character motion when it is at least the current
    // column. With goal 30, passing a 10-column line keeps 30 for the next longer line. The page
    // commands set Last_Motion to -1, which resets the goal here.
    if (!(Last_Motion > 0 && Goal_Column >= c)) Goal_Column = c;
    Last_Motion = 2;
    refresh_after_typing(self);
    int row = window_line();
    // The row is taken before moving: leaving row 1 upward or the last row downward returns 1.
    int result = window_trashed() || (dir < 0 ? row == 1 : (MWindow && row == MWindow->rows));
    CLine = to;
    LineNum += dir;
    point_to_column(Goal_Column);
    return result;
}

int previous_line_cmd() { return line_cmd(-1, previous_line_cmd); }
int next_line_cmd() { return line_cmd(1, next_line_cmd); }

// From the minibuffer, paging scrolls the completions (or the next window).
static void page_other_window(int dir) {
    Window* start = MWindow;
    if (buffer_visible("*Completions*")) {
        pop2buf("*Completions*");
    } else {
        other_window();
        if (MWindow == start) return;
    }
    if (MWindow != start) dir > 0 ? page_down() : page_up();
    while (MWindow != start) other_window();
}

static bool page_memory_shown() { return line_visible(Page_Line - CBuf->nup) != 0; }

// The remembered Point is clamped to the line end when the line has become shorter.
static void go_to_page_memory() {
    goto_line(Page_Line - CBuf->nup);
    Point = Page_Point;
    if (Point > CLine->len) Point = eol_offset();
}

int page_down() {
    Last_Motion = -1;
    // Every exit returns 1, including the error at the end of the buffer, except the fallback that
    // returns down's count.
    if (Mini_Buffer && MWindow && MWindow->buffer == Mini_Buffer) {
        page_other_window(1);
        return 1;
    }
    if (eobp()) {
        error("End Of Buffer.");
        return 1;
    }
    int n = MWindow ? MWindow->rows : 1;
    // A window that is trashed, shows another buffer or has one row falls back to a plain down(n).
    if (!MWindow || MWindow->buffer != CBuf || MWindow->trashed || n == 1) return down(n);
    int start_line = LineNum + CBuf->nup, start_point = Point;
    // Moves to the window's last row. recenter(1) runs only when the whole distance was moved,
    // that is, when the buffer did not end first.
    int dist = n - window_line();
    if (down(dist) == dist) recenter(1);
    // page_up directly followed by page_down returns to where page_up started, as long as that
    // line is still shown.
    if (Last_Command_Function == reinterpret_cast<const void*>(&page_up) && page_memory_shown()) {
        go_to_page_memory();
    } else {
        // On the buffer's last line the point goes to its end; elsewhere it goes to the line
        // start.
        Point = CLine == CBuf->last_line ? eol_offset() : 0;
    }
    Page_Line = start_line;
    Page_Point = start_point;
    return 1;
}

int page_up() {
    Last_Motion = -1;
    if (Mini_Buffer && MWindow && MWindow->buffer == Mini_Buffer) {
        page_other_window(-1);
        return 1;
    }
    if (bobp()) {
        error("Top Of Buffer.");
        return 1;
    }
    int n = MWindow ? MWindow->rows : 1;
    if (!MWindow || MWindow->buffer != CBuf || MWindow->trashed || n == 1) return up(n);
    int start_line = LineNum + CBuf->nup, start_point = Point;
    // Moves to the window's top row, then recenters with the row count.
    up(window_line() - 1);
    recenter(n);
    if (Last_Command_Function == reinterpret_cast<const void*>(&page_down) && page_memory_shown()) {
        go_to_page_memory();
    } else {
        Point = 0;
    }
    Page_Line = start_line;
    Page_Point = start_point;
    return 1;
}

int scroll_left() {
    if (!MWindow) return 1;
    // Shifts by half the width: with width 80, column 1 becomes 41, and scroll_right takes it back
    // to 1.
    MWindow->column += MWindow->width / 2;
    touch_window();
    return 1;
}

int scroll_right() {
    // At column 1 there is nothing to scroll, so the function returns 0. The clamp below keeps a
    // shift of more than column - 1 from going under 1.
    if (!MWindow || MWindow->column == 1) return 0;
    MWindow->column -= MWindow->width / 2;
    if (MWindow->column < 1) MWindow->column = 1;
    touch_window();
    return 1;
}

} // namespace mox
