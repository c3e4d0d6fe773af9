// display/window.h -- windows: bands of screen rows that show one buffer each,
// linked in a ring; MWindow is the current one. The operations that create,
// split, join, delete, resize and switch windows, and the redisplay requests
// (touch_window, touch_line...) that the screen update acts on.
#pragma once
#include "platform/console.h" // SCREEN_WIDTH, SCREEN_HEIGHT
#include "text/buffer.h"
#include "text/insdel.h" // full_update_pending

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
extern Window* Message_Window;  // the message-line window (top = SCREEN_HEIGHT); in the
                                // ring only while the minibuffer is active; null until made
extern Window* Mini_Return_Window; // the window current before the minibuffer became
                                   // active; null while it is not active
extern int TOP_WINDOW_ROW;      // row of the first window: 2 with the top status line, else 1

// ---- windows ---------------------------------------------------------------

Window* create_window(int top, int rows, int column, int width);
void create_message_window();          // Message_Window for the current screen size (once)
void window_set_buffer(Buffer* b);     // shows b in MWindow (making the first window if needed)
void window_set_buffer(Window* w, Buffer* b); // the same for any window of the ring
int count_windows_showing(Buffer* b);  // windows of the ring that show b
int nwindows();                        // windows in the ring
void save_window_point();              // MWindow's point mark <- the live point
void restore_window_point();           // the live point <- MWindow's point mark (selects its buffer)
int is_message_window(const Window* w); // w is the message-line window

// Commands and their intrinsics (1 done, 0 refused).
int other_window();                    // the next window of the ring becomes current; 1
int split_window();                    // "Window too small." below 5 rows
int one_window();
int delete_window();
int enlarge_window();
int enable_top_status_line(int flag);  // 1 when the layout changed
int pop2buf(const char* name);         // shows the buffer in another window; 1
int window_info(int c, int* value);    // 'r' rows, 't' top, 'w' width, 'c' column; 0 for others
int window_line();                     // row of MWindow showing CLine; 0 when it shows another buffer
void recenter(int n);
int line_visible(int n);               // line n lies on one of MWindow's rows
int screen_row_of_point();             // screen row where CLine was last drawn; 0 if none
void change_screen_size(int columns, int rows);

// Redisplay requests.
void touch_window();                   // MWindow must be redrawn
void touch_all_windows();
void touch_line(int kind);             // the rows showing CLine changed (kind: a CHANGE_ value)
void touch_window_rows(Window* w, int all);
void touch_buffer_windows(Buffer* b);

// Fills in Text_Hooks (text/insdel.h): windows follow edits and rows are
// redrawn through the operations above.
void bind_window_hooks();

} // namespace mox
