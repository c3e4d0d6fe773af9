// display/window.h -- windows: bands of screen rows that show one buffer each,
// linked in a ring; MWindow is the current one. Also the redisplay requests
// that the text store sends (touch_window, touch_line).
#pragma once
#include "text/buffer.h"

namespace mox {

// ---- records ---------------------------------------------------------------

struct Window {
    int top;          // screen row of the first text row, from 1
    int rows;         // text rows (>= 1); the status line is on row top + rows
    int width;        // columns (always SCREEN_WIDTH)
    int column;       // first buffer column shown at the left edge, from 1
    Mark top_mark;    // line shown on the first row, absolute number; next stays null
    Window* next;     // next window of the ring
    Buffer* buffer;   // the buffer shown
    Mark point_mark;  // the window's point, saved while it is not current; next stays null
    int trashed;      // non-zero: redraw the whole window at the next update
};

// ---- globals ---------------------------------------------------------------

extern Window* MWindow;         // the current window; null before the first one exists
extern int TOP_WINDOW_ROW;      // row of the first window: 2 with the top status line, else 1
extern int SCREEN_WIDTH;        // columns of the screen
extern int SCREEN_HEIGHT;       // rows of the screen, the message line included
extern int full_update_pending; // the next update redraws everything; touches are skipped

// ---- operations ------------------------------------------------------------

Window* create_window(int top, int rows, int column, int width);
void window_set_buffer(Buffer* b);     // shows b in MWindow (making the first window if needed)
int count_windows_showing(Buffer* b);  // windows of the ring that show b
int nwindows();                        // windows in the ring
void save_window_point();              // MWindow's point mark <- the live point
void restore_window_point();           // the live point <- MWindow's point mark (selects its buffer)

// Redisplay requests.
void touch_window();                   // MWindow must be redrawn
void touch_all_windows();
void touch_line(int kind);             // the rows showing CLine changed (kind: a CHANGE_ value)
void touch_window_rows(Window* w, int all);
void touch_buffer_windows(Buffer* b);

} // namespace mox
