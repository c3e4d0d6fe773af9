// display/match_highlight.h -- while a search runs, every visible match of
// its text in the searched window is shown in the colour "match", and the
// match that ends at the point (the one the search stands on) in
// "currentmatch". The library's searches turn it on and off; the line
// drawing asks it to colour each line it renders.
#pragma once
#include "platform/console.h"

namespace mox {

// Colour numbers of the matches (above every numbered syntax class).
enum : int {
    COLOR_MATCH = 24,         // "match": every other visible match
    COLOR_MATCH_CURRENT = 25, // "currentmatch": the match the point stands after
};

// Highlights the plain text (case_sensitive 0: letter case ignored) in the
// current window from the next update on; an empty text turns it off. A
// text of 256 bytes or more cannot be searched and turns it off too.
void set_match_highlight(const char* text, int case_sensitive);
int match_highlight_on(); // 1 while some window's matches are highlighted

// Colours the matches in the cells of a line being drawn in MWindow: the
// line's len bytes d are shown from line column first on, and cells[0..shown)
// hold them.
void colour_matches(Cell* cells, int shown, const unsigned char* d, int len, int first);

} // namespace mox
