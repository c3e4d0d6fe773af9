// platform/console_headless.cpp -- the console of the batch modes: it draws
// nothing and reports an 80 by 25 screen.
#include "platform/console.h"

#include <cstdio>

namespace mox {

// Shared no-op for every operation that takes no arguments, so the batch modes can call any
// console slot without a terminal behind it.
static void hl_none() {}
// Ignores its argument; it fills scroll_up, scroll_down and write_char.
static void hl_int(int) {}
// Ignores both arguments; it fills move_cursor and set_region.
static void hl_int2(int, int) {}
static void hl_write_row(const Cell*, const Cell*, int, int) {}
// tt_send still reaches standard output, as on every console.
static void hl_text(const char* s) { fputs(s, stdout); }
static void hl_define_color(int, const char*, const char*, const char*) {}
// A fixed 80 by 25, the same as the starting values of SCREEN_WIDTH and SCREEN_HEIGHT, whatever
// the real output is.
static void hl_size(int* cols, int* rows) {
    *cols = 80;
    *rows = 25;
}

// The variable slots point at the shared globals, so a change to IGNORE_BEEP or no_scroll holds
// whichever console is chosen.
const ConsoleOps headless_console = {
    .move_cursor = hl_int2,
    .open_cell = hl_none,
    .close_cell = hl_none,
    .clear_to_eol = hl_none,
    .scroll_up = hl_int,
    .delete_cell = hl_none,
    .blank_row = hl_none,
    .normal_color = hl_none,
    .clear_screen = hl_none,
    .ring_bell = hl_none,
    .scroll_down = hl_int,
    .write_row = hl_write_row,
    .send_text = hl_text,
    .write_char = hl_int,
    .open_console = hl_none,
    .close_console = hl_none,
    .reset_color = hl_none,
    .set_region = hl_int2,
    .reset_region = hl_none,
    .prepare_console = hl_none,
    .define_color = hl_define_color,
    .read_screen_size = hl_size,
    .flush = hl_none,
    .ignore_beep = &IGNORE_BEEP,
    .no_scroll = &no_scroll,
    .no_cell_insert = &no_cell_insert,
    .screen_height = &SCREEN_HEIGHT,
    .screen_width = &SCREEN_WIDTH,
};

} // namespace mox
