// display/screen.h -- the screen update: the screen-row table that records
// what every console row shows, the per-window update that redraws only rows
// whose line changed (scrolling the console when lines moved), horizontal
// panning, the cursor, and opening and closing the display.
#pragma once
#include "platform/console.h"

#include <string>
#include <vector>

namespace mox {

struct Line;
struct Window;

// ---- records ---------------------------------------------------------------

// One screen row as the update last drew it.
struct Screen_Row {
    Line* line;              // line last drawn here; null for blank, status and past-the-end rows
    int has_content;         // non-zero: the row shows something other than blanks
    int changed;             // 1: redraw at the next update even if the line is the same
    std::vector<Cell> shown; // SCREEN_WIDTH + 3 cells: what the console shows
    std::vector<Cell> next;  // the row being built; exchanged with shown after writing
    int region_start;        // byte offsets in line shown as the region; -1 when none
    int region_end;
};

// ---- settings (script variables) --------------------------------------------

extern int HIGHLIGHT;        // non-zero: the region shows in colour 3 in the current window (1)
extern int HORIZONTAL_PAN;   // 0 none; > 0 pan the current line; < 0 scroll the window; |value| = step (20)
extern int DOLLAR_CHARACTER; // shown in colour 13 where a line goes on past an edge ('$')
extern int WANT_EOB;         // non-zero: "[EOB]" after the last line of a buffer (0)
extern int LINENUMBERS;      // 0 percentage, 1 line/count, 2+ also the column in the status line (0)
extern int DISPLAY_TIME;     // 0 no time, > 0 12-hour, < 0 24-hour clock in the status line (1)

// Colour numbers of the things the update draws.
enum : int {
    COLOR_NORMAL = 0, COLOR_CURSOR = 1, COLOR_STATUS = 2, COLOR_REGION = 3, COLOR_MENU = 4,
    COLOR_OPERATOR = 5, COLOR_NUMBER = 6, COLOR_STRING = 7, COLOR_COMMENT = 8, COLOR_DELIMITER = 9,
    COLOR_PREPROCESS = 10, COLOR_MESSAGE = 11, COLOR_ERROR = 12, COLOR_DOLLAR = 13, COLOR_KEYWORD = 14,
};

// What the screen update reads of the keys layer above it; start-up fills
// these in (until then nothing plays, records or waits).
struct DisplayHooks {
    int (*macro_executing)(); // a keyboard macro is playing
    int (*macro_defining)();  // a keyboard macro is being recorded
    int (*prefix_pending)();  // a prefix argument waits for its command
};
extern DisplayHooks Display_Hooks;

// ---- the display -------------------------------------------------------------

void init_display(int query);   // opens the display (query: read the screen size first)
void reset_display();           // closes it
int display_exists();           // 1 while the display is open
void update(Line* hint, int force, int keep_message);
int update_windows(Line* hint, int force); // 1 drawn, 0 skipped or abandoned
int redraw();                   // command: clear the console and draw everything; 0
void draw_line(Line* line, int row); // line of MWindow's buffer on a screen row (from 1)
Line* top_line_for_window();    // line for MWindow's first row so CLine shows
void place_cursor();
int is_eob_line(const Line* l);  // l is the "[EOB]" marker line
void cursor_position(int* row, int* col); // where the cursor was last placed (screen, from 1)

// ---- the screen-row table, for the windows and the message line ---------------

Screen_Row* screen_row(int row);               // rows from 1; null when out of range or closed
void touch_screen_rows(int first, int count, int forget); // mark rows changed (forget: drop their lines)
Line* screen_row_line(int row);                // line last drawn on a row; null if none
void write_screen_row(int row);                // next cells of the row to the console, then exchanged
void blank_screen_row(int row);                // clears a row that has content
extern int Cursor_Needs_Placing;               // a row write moved the console's cursor

// Renders text like a buffer line into a row's next cells from screen column
// 1 (the message line); returns 1 when something non-blank was stored.
int render_text_row(int row, const unsigned char* text, int len, int color);

// ---- the typing fast paths ---------------------------------------------------

// The shown cells of the cursor's row follow a direct insertion or deletion.
void note_cell_inserted(int c);
void note_cell_deleted();
void refresh_window_record();
// The record of the cursor's row allows a direct patch (the row shows the
// point's line, unpanned and uncoloured).
int fast_path_screen_ok();   // the fast path skipped an update: the point's row is redrawn next

// Figures for tests: console scrolls and row writes done by updates.
struct Update_Counts {
    int scrolls;
    int rows_written;
};
extern Update_Counts Update_Stats;

} // namespace mox
