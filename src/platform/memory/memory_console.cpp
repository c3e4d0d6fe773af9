// platform/memory/memory_console.cpp -- the in-memory console of the tests.
#include "platform/memory/memory_console.h"

namespace mox {

// The grid every operation of this console draws into and the tests read back; it lives until the
// next memory_console_init rebuilds it.
static Grid screen;
// What read_screen_size reports; 80 by 25 until memory_console_init stores its size here.
static int cols_reported = 80, rows_reported = 25;
// The rows of the last bell flash as bell_flash_rows chose them; a bell with flashing off leaves
// count 0.
static int flash_first = 0, flash_count = 0;
static long cells_written = 0;
static int flushes = 0, opens = 0, closes = 0;
static std::string sent;

static void mc_move_cursor(int row, int col) { grid_move_cursor(&screen, row, col); }
static void mc_open_cell() { grid_open_cell(&screen); }
static void mc_close_cell() {}
static void mc_clear_to_eol() { grid_clear_to_eol(&screen); }
static void mc_scroll_up(int n) { grid_scroll(&screen, n, true); }
static void mc_scroll_down(int n) { grid_scroll(&screen, n, false); }
static void mc_delete_cell() { grid_delete_cell(&screen); }
static void mc_blank_row() { grid_blank_row(&screen); }
static void mc_normal_color() { select_color(0); }
static void mc_clear_screen() { grid_clear_screen(&screen); }

// With IGNORE_BEEP 0 nothing is counted. The rows are inverted and at once inverted back, so the
// grid ends as it was and only the counters record the flash; bit 0 of IGNORE_BEEP alone decides
// whether a sound is counted, independently of the flash.
static void mc_ring_bell() {
    if (IGNORE_BEEP == 0) return;
    bell_flash_rows(&flash_first, &flash_count);
    if (flash_count) screen.flashes++;
    grid_invert_rows(&screen, flash_first, flash_count);
    if (IGNORE_BEEP & 1) screen.bells++;
    grid_invert_rows(&screen, flash_first, flash_count);
}

// The second cell pointer is not used; every cell of the row counts as written, whether or not it
// changed.
static void mc_write_row(const Cell* cells, const Cell*, int count, int row) {
    grid_write_row(&screen, cells, count, row);
    cells_written += count;
}

static void mc_send_text(const char* s) { sent += s; }

static void mc_write_char(int c) {
    // Bell (7), backspace (8) and carriage return (13) occupy no cell, so they are left out of
    // cells_written.
    if (c != 7 && c != 8 && c != 13) cells_written++;
    // The bell routine is handed over so a character written through the grid reaches this
    // console's bell counters.
    grid_write_char(&screen, c, mc_ring_bell);
}

static void mc_open_console() {
    opens++;
    // The attribute under the hardware cursor is what open_console_common receives, so
    // memory_console_fill before an open decides what it sees.
    Attr under = screen.at(screen.hw_row, screen.hw_col).attr;
    open_console_common(&under);
}

static void mc_close_console() {
    closes++;
    grid_close_console(&screen);
}

static void mc_set_region(int top, int bottom) {
    region_top = top;
    region_bottom = bottom;
}

static void mc_reset_region() {
    region_top = 0;
    // The bottom is SCREEN_HEIGHT itself, not the last row index.
    region_bottom = SCREEN_HEIGHT;
}

static void mc_prepare_console() {}
static void mc_define_color(int n, const char*, const char* fg, const char* bg) { define_color_common(n, fg, bg); }

static void mc_read_screen_size(int* cols, int* rows) {
    *cols = cols_reported;
    *rows = rows_reported;
}

static void mc_flush() { flushes++; }

// reset_color and normal_color share one function; the three pointer slots expose the shared
// globals rather than copies.
const ConsoleOps memory_console = {
    .move_cursor = mc_move_cursor,
    .open_cell = mc_open_cell,
    .close_cell = mc_close_cell,
    .clear_to_eol = mc_clear_to_eol,
    .scroll_up = mc_scroll_up,
    .delete_cell = mc_delete_cell,
    .blank_row = mc_blank_row,
    .normal_color = mc_normal_color,
    .clear_screen = mc_clear_screen,
    .ring_bell = mc_ring_bell,
    .scroll_down = mc_scroll_down,
    .write_row = mc_write_row,
    .send_text = mc_send_text,
    .write_char = mc_write_char,
    .open_console = mc_open_console,
    .close_console = mc_close_console,
    .reset_color = mc_normal_color,
    .set_region = mc_set_region,
    .reset_region = mc_reset_region,
    .prepare_console = mc_prepare_console,
    .define_color = mc_define_color,
    .read_screen_size = mc_read_screen_size,
    .flush = mc_flush,
    .ignore_beep = &IGNORE_BEEP,
    .no_scroll = &no_scroll,
    .no_cell_insert = &no_cell_insert,
    .screen_height = &SCREEN_HEIGHT,
    .screen_width = &SCREEN_WIDTH,
};

void memory_console_init(int cols, int rows) {
    cols_reported = cols;
    rows_reported = rows;
    SCREEN_WIDTH = cols;
    SCREEN_HEIGHT = rows;
    // The size globals and Normal_Attr are set before reset_console_state and grid_init, so the
    // fresh grid is blanked in colour 7 on 0 at the new size.
    Normal_Attr = {7, 0};
    reset_console_state();
    grid_init(&screen, cols, rows, Normal_Attr);
    screen.bells = screen.flashes = 0;
    flash_first = flash_count = 0;
    cells_written = 0;
    flushes = opens = closes = 0;
    sent.clear();
    // Installed last, once all state is reset.
    console_ops = &memory_console;
}

void memory_console_fill(Attr a) {
    // Only attributes change; characters and the cursor stay.
    for (GridCell& c : screen.cells) c.attr = a;
}

std::string memory_row_text(int row) {
    std::string s;
    // A row outside the grid gives an empty string rather than failing.
    if (row < 0 || row >= screen.rows) return s;
    for (int c = 0; c < screen.cols; c++) {
        const GridCell& cell = screen.at(row, c);
        // Cells holding 0 are skipped, so a wide character appears once; a combining mark follows
        // its base character.
        if (cell.ch == 0) continue;
        append_utf8(&s, cell.ch);
        if (cell.comb) append_utf8(&s, cell.comb);
    }
    return s;
}

const GridCell& memory_cell(int row, int col) { return screen.at(row, col); }

void memory_cursor(int* row, int* col) {
    *row = screen.hw_row;
    *col = screen.hw_col;
}

int memory_bell_count() { return screen.bells; }
int memory_flash_count() { return screen.flashes; }
int memory_flash_first_row() { return flash_first; }
int memory_flash_row_count() { return flash_count; }
long memory_cells_written() { return cells_written; }
int memory_flush_count() { return flushes; }
const std::string& memory_sent_text() { return sent; }
int memory_open_count() { return opens; }
int memory_close_count() { return closes; }

} // namespace mox
