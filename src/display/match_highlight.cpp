// display/match_highlight.cpp -- the highlight of every visible match of a
// search (see match_highlight.h): the text as a prepared search key, the
// window it belongs to, and the colouring of one drawn line.
#include "display/match_highlight.h"

#include "display/window.h"
#include "edit/motion.h"
#include "edit/search.h"
#include "text/buffer.h"

#include <cstring>

namespace mox {

// ---- state ----------------------------------------------------------------

static SearchKey Match_Key;                  // the text, prepared for forward scans
static bool Match_On = false;                // Match_Key is set
static const Window* Match_Window = nullptr; // the window searched; compared, never followed

// ---- setting it -----------------------------------------------------------

void set_match_highlight(const char* text, int case_sensitive) {
    size_t n = strlen(text);
    bool was_on = Match_On;
    // The engine refuses a key of 256 bytes with an error: such a text is
    // simply not highlighted.
    Match_On = n > 0 && n < 256 && MWindow &&
               prepare_search_key(text, 1, case_sensitive, &Match_Key) > 0;
    Match_Window = Match_On ? MWindow : nullptr;
    // Rows whose line did not change must be drawn again too.
    if (Match_On || was_on) touch_all_windows();
}

int match_highlight_on() { return Match_On ? 1 : 0; }

// ---- colouring a line -------------------------------------------------------

// A walk along a line's bytes that keeps the display column of the byte it
// stands on (columns from 1, as the line is drawn).
struct Column_Walk {
    const unsigned char* d;
    int len;
    int at = 0;  // byte offset
    int col = 1; // its column
    void to(int offset) {
        while (at < offset) {
            col = column_after(d, &at, len, col);
            at++;
        }
    }
};

// Colours the cells of the bytes [from, to) of the line drawn from line
// column first; w stands at or before from and ends at to.
static void paint(Cell* cells, int shown, int first, Column_Walk* w, int from, int to, int color) {
    w->to(from);
    int start = w->col;
    w->to(to);
    for (int k = start - first; k < w->col - first; k++)
        if (k >= 0 && k < shown) cells[k].color = static_cast<uint16_t>(color);
}

void colour_matches(Cell* cells, int shown, const unsigned char* d, int len, int first) {
    if (!Match_On || MWindow != Match_Window || is_message_window(MWindow)) return;
    const int n = Match_Key.length;
    Column_Walk w{d, len};
    for (const unsigned char* p = d; (p = find_key(p, d + len, &Match_Key)) != nullptr; p += n) {
        int s = static_cast<int>(p - d);
        paint(cells, shown, first, &w, s, s + n, COLOR_MATCH);
    }
    // The match the search stands on ends at the point (it may overlap one
    // coloured above, as "aa" in "aaa").
    if (CLine && line_holds(CLine, d) && Point >= n && Point <= len &&
        find_key(d + Point - n, d + Point, &Match_Key) == d + Point - n) {
        Column_Walk c{d, len};
        paint(cells, shown, first, &c, Point - n, Point, COLOR_MATCH_CURRENT);
    }
}

} // namespace mox
