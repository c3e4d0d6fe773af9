// platform/console.cpp -- the console variables, the colour table and the
// cell grid that every console builds on (see console_state.h).
#include "platform/console_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mox {

// ---- globals ----------------------------------------------------------------

const ConsoleOps* console_ops = &headless_console;
// Bit flags read by bell_flash_rows: 4 flashes one row, otherwise 2 flashes every row. The start
// value 3 has bit 2 set, so the whole screen flashes. reset_console_state puts 3 back.
int IGNORE_BEEP = 3;
int no_scroll = 0;
int no_cell_insert = 0;
int SCREEN_HEIGHT = 25;
int SCREEN_WIDTH = 80;

// One attribute per colour number. The first open fills it with Normal_Attr and sets colours 1 to
// 4 to {0, 7}; define_color_common overwrites single entries.
Attr color_attrs[256];
Attr current_attr = {0, 0};
// -1 means no colour is selected, as after grid_blank_row or grid_close_console. grid_clear_to_eol
// and grid_write_char select colour 0 when this is not -1 or not 0.
int current_color = -1;
// The position last asked for, which may lie off the grid; the grid's hw_row and hw_col keep the
// last position that was on it.
int cursor_row = 0, cursor_col = 0;
// The scrolling region: grid_move_cursor adds region_top to the row, and grid_scroll clamps
// region_bottom to the grid's last row.
int region_top = 0, region_bottom = 25;
bool console_open = false;
bool colors_initialised = false;
bool bright_backgrounds = false;
bool attr_ever_set = false;
Attr Normal_Attr = {7, 0};

// ---- colours ------------------------------------------------------------------

static const char* const Color_Names[16] = {
    "black", "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "lightgray",
    "gray",  "brightblue", "brightgreen", "brightcyan", "brightred", "brightmagenta", "yellow", "white",
};

// A linear, case-sensitive search of the 16 names; null or an unknown name gives -1. For example,
// "cyan" gives 3.
int color_index(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < 16; i++)
        if (strcmp(name, Color_Names[i]) == 0) return i;
    return -1;
}

// Masking with 15 maps any index to a name: 18 gives "green".
const char* color_name(int index) { return Color_Names[index & 15]; }

// A PC colour name, "colorN" (N 0..255: the terminal's colour N), "#rrggbb"
// or "default" (the terminal's own foreground or background).
int parse_color(const char* name) {
    // Tries the 16 PC names first. For "color42" the digit loop gives n = 42, returning
    // COLOR_PALETTE | 42. "color256" ends with n = 256 and is refused, and so is "color0007" for
    // having more than three digits. "color" alone falls through to COLOR_NONE.
    int i = color_index(name);
    if (i >= 0) return i;
    if (!name) return COLOR_NONE;
    if (strcmp(name, "default") == 0) return COLOR_DEFAULT;
    if (strncmp(name, "color", 5) == 0 && name[5]) {
        const char* p = name + 5;
        int n = 0;
        for (; *p >= '0' && *p <= '9' && n <= 255; p++) n = n * 10 + (*p - '0');
        if (*p || n > 255 || p - (name + 5) > 3) return COLOR_NONE;
        return COLOR_PALETTE | n;
    }
    // Exactly six hex digits in either case, packed in order, so "#0a0b0c" gives COLOR_RGB |
    // 0x0a0b0c; any other character refuses the name.
    if (name[0] == '#' && strlen(name) == 7) {
        int v = 0;
        for (int k = 1; k < 7; k++) {
            char c = name[k];
            int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return COLOR_NONE;
            v = v * 16 + d;
        }
        return COLOR_RGB | v;
    }
    return COLOR_NONE;
}

// The attribute lookup masks with 255, but current_color keeps n as given.
void select_color(int n) {
    current_attr = color_attrs[n & 255];
    current_color = n;
}

// Does nothing while the console is closed, for n outside 0..255, or when either name fails to
// parse. Without bright_backgrounds, PC background 9 becomes 1. An equal pair such as "blue" on
// "blue" leaves colour n unchanged, unless both are "default".
void define_color_common(int n, const char* fg, const char* bg) {
    if (!console_open || n < 0 || n > 255) return;
    int f = parse_color(fg);
    if (f == COLOR_NONE) return;
    int b = parse_color(bg);
    if (b == COLOR_NONE) return;
    if (b >= 0 && b < 16 && !bright_backgrounds) b &= 7;
    if (f == b && f != COLOR_DEFAULT) return; // text that could not be seen
    color_attrs[n] = {f, b};
}

// The colour table is filled only on the first open since the last reset, and colour 0 is captured
// from under only once. The cursor and the region go back home on every open.
void open_console_common(const Attr* under) {
    cursor_row = cursor_col = 0;
    if (!colors_initialised) {
        std::fill(std::begin(color_attrs), std::end(color_attrs), Normal_Attr);
        for (int i = 1; i <= 4; i++) color_attrs[i] = {0, 7};
        colors_initialised = true;
    }
    console_open = true;
    bright_backgrounds = true;
    if (!attr_ever_set) {
        // Colour 0 is what the screen showed when the editor started, unless
        // that would be invisible.
        attr_ever_set = true;
        current_attr = Normal_Attr;
        if (under) {
            current_attr = *under;
            if (under->fg != under->bg) color_attrs[0] = *under;
        }
    }
    region_top = 0;
    region_bottom = SCREEN_HEIGHT;
}

// Clears every flag, so the next open refills color_attrs and captures colour 0 again.
void reset_console_state() {
    current_attr = {0, 0};
    current_color = -1;
    cursor_row = cursor_col = 0;
    region_top = 0;
    region_bottom = SCREEN_HEIGHT;
    console_open = colors_initialised = bright_backgrounds = attr_ever_set = false;
    IGNORE_BEEP = 3;
}

// Surrogates and values above 0x10FFFF become U+FFFD. For example, 0xE9 is written as 0xC3 0xA9.
void append_utf8(std::string* s, uint32_t c) {
    if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        *s += static_cast<char>(c);
    } else if (c < 0x800) {
        *s += static_cast<char>(0xC0 | (c >> 6));
        *s += static_cast<char>(0x80 | (c & 63));
    } else if (c < 0x10000) {
        *s += static_cast<char>(0xE0 | (c >> 12));
        *s += static_cast<char>(0x80 | ((c >> 6) & 63));
        *s += static_cast<char>(0x80 | (c & 63));
    } else {
        *s += static_cast<char>(0xF0 | (c >> 18));
        *s += static_cast<char>(0x80 | ((c >> 12) & 63));
        *s += static_cast<char>(0x80 | ((c >> 6) & 63));
        *s += static_cast<char>(0x80 | (c & 63));
    }
}

// ---- the grid ------------------------------------------------------------------

static GridCell blank_cell(Attr a, int color) { return {' ', 0, color, a, false}; }

// Sizes are at least 1 by 1, so cell (0,0) always exists. Every cell starts blank with colour -1.
void grid_init(Grid* g, int cols, int rows, Attr fill) {
    g->cols = std::max(cols, 1);
    g->rows = std::max(rows, 1);
    g->cells.assign(static_cast<size_t>(g->cols * g->rows), blank_cell(fill, -1));
    g->hw_row = g->hw_col = 0;
}

static bool on_grid(const Grid* g, int row, int col) {
    return row >= 0 && row < g->rows && col >= 0 && col < g->cols;
}

// The hardware refuses a position off the screen; the state keeps the request.
void grid_move_cursor(Grid* g, int row, int col) {
    // The row is clamped to SCREEN_HEIGHT, which is one past the last row. With region_top 2 and
    // row 24 on 25 rows, row 26 is off the grid, so cursor_row takes 24 but the hardware position
    // stays where it was.
    if (row > SCREEN_HEIGHT) row = SCREEN_HEIGHT;
    if (col > SCREEN_WIDTH) col = SCREEN_WIDTH;
    cursor_row = row;
    cursor_col = col;
    if (on_grid(g, row + region_top, col)) {
        g->hw_row = row + region_top;
        g->hw_col = col;
    }
}

// Shifts the cells right of hw_col one place right, dropping the last visible one. The cell at
// hw_col keeps its old content.
void grid_open_cell(Grid* g) {
    cursor_row = g->hw_row;
    cursor_col = g->hw_col;
    int w = std::min(SCREEN_WIDTH, g->cols);
    for (int c = w - 1; c > g->hw_col; c--) g->at(g->hw_row, c) = g->at(g->hw_row, c - 1);
}

// Shifts left over hw_col; the last visible column keeps its old content.
void grid_delete_cell(Grid* g) {
    cursor_row = g->hw_row;
    cursor_col = g->hw_col;
    int w = std::min(SCREEN_WIDTH, g->cols);
    for (int c = g->hw_col; c < w - 1; c++) g->at(g->hw_row, c) = g->at(g->hw_row, c + 1);
}

// Works from cursor_row and cursor_col, not the hardware position. The blanks carry colour 0, or
// -1 when no colour is selected.
void grid_clear_to_eol(Grid* g) {
    if (current_color != -1) select_color(0);
    if (cursor_row < 0 || cursor_row >= g->rows) return;
    int w = std::min(SCREEN_WIDTH, g->cols);
    for (int c = std::max(cursor_col, 0); c < w; c++) g->at(cursor_row, c) = blank_cell(current_attr, current_color);
}

// Example: region 0..24, n = 3, up copies rows 3..24 to rows 0..21 and blanks rows 22..24.
// copy_backward is used downward because the rows overlap.
void grid_scroll(Grid* g, int n, bool up) {
    select_color(0);
    int top = std::max(region_top, 0);
    int bottom = std::min(region_bottom, g->rows - 1);
    if (n <= 0 || top > bottom) return;
    int h = bottom - top + 1;
    n = std::min(n, h);
    auto row = [g](int r) { return g->cells.begin() + r * g->cols; };
    if (up) {
        std::copy(row(top + n), row(bottom + 1), row(top));
        std::fill(row(bottom + 1 - n), row(bottom + 1), blank_cell(current_attr, 0));
    } else {
        std::copy_backward(row(top), row(bottom + 1 - n), row(bottom + 1));
        std::fill(row(top), row(top + n), blank_cell(current_attr, 0));
    }
}

// Blanks the grid's full width rather than SCREEN_WIDTH, and leaves no colour selected.
void grid_blank_row(Grid* g) {
    current_attr = Normal_Attr;
    if (cursor_row >= 0 && cursor_row < g->rows)
        for (int c = 0; c < g->cols; c++) g->at(cursor_row, c) = blank_cell(Normal_Attr, -1);
    current_color = -1;
}

void grid_clear_screen(Grid* g) {
    select_color(0);
    std::fill(g->cells.begin(), g->cells.end(), blank_cell(current_attr, 0));
}

// Selects each cell's colour in turn, so current_attr ends as the last cell's. Cells beyond the
// grid's width, or on a row off the grid, are dropped.
void grid_write_row(Grid* g, const Cell* cells, int count, int row) {
    cursor_row = row;
    cursor_col = 0;
    bool shown = row >= 0 && row < g->rows;
    for (int i = 0; i < count; i++) {
        select_color(cells[i].color);
        if (shown && i < g->cols) g->at(row, i) = {cells[i].ch, cells[i].comb, cells[i].color, current_attr, false};
    }
}

// 13 goes to column 0, 7 rings the bell, and 8 steps left. At the last column the advance falls
// off the grid, so the next character overwrites the same cell.
void grid_write_char(Grid* g, int c, void (*bell)()) {
    if (current_color != 0) select_color(0);
    int row = g->hw_row, col = g->hw_col;
    cursor_row = row;
    cursor_col = col;
    switch (c) {
    case 13: grid_move_cursor(g, row, 0); return;
    case 7: bell(); return;
    case 8: grid_move_cursor(g, row, col - 1); return;
    default:
        g->at(row, col) = {static_cast<uint32_t>(c), 0, current_color, current_attr, false};
        grid_move_cursor(g, row, col + 1);
    }
}

// current_color is -1 here, so the bottom line is cleared in Normal_Attr.
void grid_close_console(Grid* g) {
    grid_move_cursor(g, SCREEN_HEIGHT - 1, 0);
    current_attr = Normal_Attr;
    current_color = -1;
    grid_clear_to_eol(g);
}

// Bit 4 takes precedence over bit 2; with neither set, count stays 0 and nothing flashes.
void bell_flash_rows(int* first, int* count) {
    *first = 0;
    *count = 0;
    if (IGNORE_BEEP & 4) {
        *first = SCREEN_HEIGHT - 2;
        *count = 1;
    } else if (IGNORE_BEEP & 2) {
        *count = SCREEN_HEIGHT;
    }
}

// A PC attribute is replaced by its complement; colours that have none
// (the terminal's own, palette and 24-bit ones) are shown in reverse video.
void grid_invert_rows(Grid* g, int first, int count) {
    // Lightgray on black becomes gray on white; applying this twice restores every cell.
    auto pc = [](int c) { return c >= 0 && c < 16; };
    for (int r = std::max(first, 0); r < first + count && r < g->rows; r++)
        for (int c = 0; c < g->cols; c++) {
            GridCell& cell = g->at(r, c);
            if (pc(cell.attr.fg) && pc(cell.attr.bg)) cell.attr = {15 - cell.attr.fg, 15 - cell.attr.bg};
            else cell.inverse = !cell.inverse;
        }
}

} // namespace mox
