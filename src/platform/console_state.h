// platform/console_state.h -- what every console shares: the colour table,
// the selected colour, the cursor and scroll region as last set, and a cell
// grid that carries out the console operations on a picture of the screen.
// The in-memory console of the tests is that grid alone; the terminal keeps
// one grid for what the screen should show and sends the difference.
#pragma once
#include "platform/console.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mox {

// ---- records --------------------------------------------------------------

// A colour as a console shows it: 0..15 a PC colour, COLOR_DEFAULT the
// terminal's own foreground or background, COLOR_PALETTE | n the terminal's
// colour n (0..255), COLOR_RGB | 0xRRGGBB a 24-bit colour.
constexpr int COLOR_NONE = -2;  // an unknown colour name
constexpr int COLOR_DEFAULT = -1;
constexpr int COLOR_PALETTE = 0x100;
constexpr int COLOR_RGB = 0x1000000;

// A display attribute: the foreground and background of a cell. The PC
// attribute byte b is {b & 15, b >> 4}.
struct Attr {
    int fg; // colour code, see above
    int bg; // colour code, see above
    bool operator==(const Attr&) const = default;
};

// One cell of a grid.
struct GridCell {
    uint32_t ch;   // Unicode scalar; 0 = right half of a wide character
    uint32_t comb; // one combining mark drawn with ch, or 0
    int color;     // colour number it was written in; -1 after blank_row
    Attr attr;     // how it shows
    bool inverse;  // shown in reverse video (a flashed cell whose colours have no complement)
    bool operator==(const GridCell&) const = default;
};

// A picture of the screen and its hardware cursor.
struct Grid {
    int cols = 0, rows = 0;
    std::vector<GridCell> cells; // rows * cols, row-major
    int hw_row = 0, hw_col = 0;  // the hardware cursor, absolute
    int bells = 0;               // sounds of the bell
    int flashes = 0;             // flashes of the bell (each flash inverts and restores)
    GridCell& at(int row, int col) { return cells[static_cast<size_t>(row * cols + col)]; }
};

// ---- globals --------------------------------------------------------------

extern Attr color_attrs[256];     // colour number -> attribute
extern Attr current_attr;         // attribute of blanking and write_char
extern int current_color;         // colour number last selected, -1 none
extern int cursor_row, cursor_col;// position last set or read back, without the region offset
extern int region_top, region_bottom; // scroll region, rows from 0, bottom included
extern bool console_open;
extern bool colors_initialised;
extern bool bright_backgrounds;   // background colours 8..15 allowed
extern bool attr_ever_set;        // false until the first open_console took colour 0 from the screen
extern Attr Normal_Attr;          // the plain attribute (the PC's 0x07; the terminal's own colours on a terminal)

// ---- colours ----------------------------------------------------------------

void select_color(int n);                     // current_attr = color_attrs[n], current_color = n
int parse_color(const char* name);            // colour code of a name, COLOR_NONE if unknown
const char* color_name(int index);            // name of PC colour 0..15
void define_color_common(int n, const char* fg, const char* bg);
// Steps of open_console that concern colours and the region; under is the
// attribute of the cell under the cursor, or null when it cannot be read.
void open_console_common(const Attr* under);
void reset_console_state();                   // everything back to before the first open (tests)

// UTF-8 of a Unicode scalar; a value that is not one (a surrogate, above
// 0x10FFFF) gives U+FFFD.
void append_utf8(std::string* s, uint32_t c);

// ---- the grid -------------------------------------------------------------------

void grid_init(Grid* g, int cols, int rows, Attr fill);
// The console operations carried out on g with the shared state above.
void grid_move_cursor(Grid* g, int row, int col);
void grid_open_cell(Grid* g);
void grid_clear_to_eol(Grid* g);
void grid_scroll(Grid* g, int n, bool up);
void grid_delete_cell(Grid* g);
void grid_blank_row(Grid* g);
void grid_clear_screen(Grid* g);
void grid_write_row(Grid* g, const Cell* cells, int count, int row);
void grid_write_char(Grid* g, int c, void (*bell)());
void grid_close_console(Grid* g);
// Rows the bell flashes as IGNORE_BEEP says (first, count; count 0: none).
void bell_flash_rows(int* first, int* count);
void grid_invert_rows(Grid* g, int first, int count);

} // namespace mox
