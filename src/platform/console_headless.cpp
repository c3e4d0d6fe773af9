// platform/console_headless.cpp -- the console of the batch modes: draws
// nothing; the console variables live here.
#include "platform/console.h"

#include <cstring>

namespace mox {

int IGNORE_BEEP = 3;
int no_scroll = 0;
int no_cell_insert = 0;

namespace {
void none() {}
void none_i(int) {}
void none_ii(int, int) {}
void none_row(const Cell*, const Cell*, int, int) {}
void none_s(const char*) {}
void none_color(int, const char*, const char*, const char*) {}
void size_80x25(int* cols, int* rows) {
    *cols = 80;
    *rows = 25;
}
} // namespace

const ConsoleOps headless_console = {
    .move_cursor = none_ii,
    .open_cell = none,
    .close_cell = none,
    .clear_to_eol = none,
    .scroll_up = none_i,
    .delete_cell = none,
    .blank_row = none,
    .normal_color = none,
    .clear_screen = none,
    .ring_bell = none,
    .scroll_down = none_i,
    .write_row = none_row,
    .send_text = none_s,
    .write_char = none_i,
    .open_console = none,
    .close_console = none,
    .reset_color = none,
    .set_region = none_ii,
    .reset_region = none,
    .prepare_console = none,
    .define_color = none_color,
    .read_screen_size = size_80x25,
    .flush = none,
    .ignore_beep = &IGNORE_BEEP,
    .no_scroll = &no_scroll,
    .no_cell_insert = &no_cell_insert,
    .screen_height = &SCREEN_HEIGHT,
    .screen_width = &SCREEN_WIDTH,
};

const ConsoleOps* console_ops = &headless_console;

int color_index(const char* name) {
    static const char* const names[] = {"black", "blue", "green", "cyan", "red", "magenta", "brown", "lightgray",
                                        "gray", "brightblue", "brightgreen", "brightcyan", "brightred",
                                        "brightmagenta", "yellow", "white"};
    for (int i = 0; i < 16; i++)
        if (strcmp(name, names[i]) == 0) return i;
    return -1;
}

} // namespace mox
