// text/region.h -- the mark commands, regions (copy, kill, delete, yank, the
// region as a string), the paste buffer, and narrowing a buffer to the lines
// of a region. Rectangles are in edit/rect.h, user marks in text/usermark.h.
#pragma once

namespace mox {

struct Buffer;
struct Line;

// ---- records ---------------------------------------------------------------

// One level of narrowing. The buffer's nup and ndown are the sums over all
// levels; the hidden lines stay linked to each other, only the two boundary
// links are cut.
struct Narrow {
    Narrow* prev;      // the level below; null for the first level
    int nup;           // lines hidden above by this level
    int ndown;         // lines hidden below by this level
    Line* beg_link;    // hidden line just above the visible part; null when none
    Line* end_link;    // hidden line just below the visible part; null when none
    Line* saved_first; // the buffer's first_line before this level
    Line* saved_last;  // the buffer's last_line before this level
};

// ---- globals ---------------------------------------------------------------

extern Buffer* Paste_Buffer; // " <paste>": the last copied or killed region; null until the first copy
extern Buffer* Rect_Buffer;  // " <rect>": the last copied or killed rectangle; null until the first copy

// ---- marks -----------------------------------------------------------------

int exchange();       // command: swaps point and mark; 0 without a mark
int mark_spot();      // command: push_spot and "Spot Marked."
int markp();          // 1 when CBuf has a mark
int dupmark();        // pushes a copy of the top mark; 0 without a mark

// ---- regions ---------------------------------------------------------------

// Puts the point at the later end of the region (pushing a spot first when
// push is non-zero); "Set mark first." and 0 without a mark.
int check_region(int push);
// Inserts the region of CBuf at dest's point; the mark is consumed and the
// point of CBuf comes back to where it was.
int copy_region_to_buffer(Buffer* dest);
int copy_region();                        // command: the region to a new paste buffer
int copy_region_to_named(const char* name); // intrinsic copy_region: into the named buffer
int kill_region();                        // command: copy to the paste buffer, then delete
int del_region();                         // deletes the region; the point ends at its start
int yank();                               // command: inserts the paste buffer at the point
// A malloc'ed, NUL-terminated copy of the region's text (the mark is
// consumed); *len gets its length. Null on failure.
char* region_to_string(int* len);

// ---- narrowing -------------------------------------------------------------

int narrow();                 // command and intrinsic: CBuf shows only the lines of the region
int widen();                  // command and intrinsic: widen_buffer(CBuf)
int widen_buffer(Buffer* b);  // undoes the innermost narrowing of b; 0 when not narrowed

// ---- what buffer deletion needs --------------------------------------------

void invalidate_user_marks(Buffer* b); // b is going away: its user marks become invalid
void forget_region_buffer(Buffer* b);  // b is going away: it stops being the paste or rectangle buffer
// A new internal buffer (not selected) named name, with no file and no undo.
Buffer* make_internal_buffer(const char* name);
// Replaces the paste or rectangle buffer held in slot by a new, empty one.
Buffer* renew_region_buffer(Buffer*& slot, const char* name);

} // namespace mox
