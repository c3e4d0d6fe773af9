// platform/console.h -- the one table of screen operations. Everything that
// draws (the screen update, the typing fast paths, the bell, colour
// definitions, tt_send) goes through console_ops; nothing else writes to the
// terminal. Implementations: the terminal (posix/console_posix.cpp), the
// headless console of the batch modes (console_headless.cpp) and the
// in-memory cell grid of the tests (memory/memory_console.cpp).
#pragma once
#include <cstdint>

namespace mox {

// ---- records --------------------------------------------------------------

// One screen cell as the screen update hands it over.
struct Cell {
    uint32_t ch;    // character shown: a Unicode scalar value (0..255 with UTF-8 off); 0 = right half of the wide character on its left
    uint32_t comb;  // one zero-width mark drawn with ch, or 0
    uint16_t color; // colour number 0..255, an entry of the colour table
    bool operator==(const Cell&) const = default;
};

// The operations in their slot order. Rows and columns count from 0; rows of
// move_cursor count from the top of the scroll region.
struct ConsoleOps {
    void (*move_cursor)(int row, int col);   // values above the screen are lowered to its size
    void (*open_cell)();                     // shift cells from the cursor one place right (last cell lost)
    void (*close_cell)();                    // ends an insertion started by open_cell
    void (*clear_to_eol)();                  // blanks from the cursor to the row's end in current_attr
    void (*scroll_up)(int n);                // region rows up by n, blanks in colour 0 open at the bottom
    void (*delete_cell)();                   // shift cells right of the cursor one place left
    void (*blank_row)();                     // the cursor's row blank in the default attribute
    void (*normal_color)();                  // select colour 0
    void (*clear_screen)();                  // the whole screen blank in colour 0
    void (*ring_bell)();                     // flash and/or sound as IGNORE_BEEP says
    void (*scroll_down)(int n);              // region rows down by n, blanks open at the top
    // Write count cells from column 0 of row; prev is what the row held (the
    // terminal sends only cells that differ from its own shadow copy).
    void (*write_row)(const Cell* cells, const Cell* prev, int count, int row);
    void (*send_text)(const char* s);        // raw text to the terminal (tt_send)
    void (*write_char)(int c);               // one character at the cursor; 13, 7 and 8 are controls
    void (*open_console)();
    void (*close_console)();                 // leaves the cursor on a blank last row
    void (*reset_color)();                   // select colour 0
    void (*set_region)(int top, int bottom); // scroll region, rows from 0, bottom included
    void (*reset_region)();
    void (*prepare_console)();               // once, before the display is first opened
    // Colour n (0..255) of the named object becomes fg on bg; bad names,
    // equal colours and a closed console are ignored.
    void (*define_color)(int n, const char* object, const char* fg, const char* bg);
    // Not in the old console's table: the size of the terminal now, and the
    // end of one screen update (all buffered output goes out in one write).
    void (*read_screen_size)(int* cols, int* rows);
    void (*flush)();
    // The console variables (every implementation shares the globals below).
    int* ignore_beep;
    int* no_scroll;
    int* no_cell_insert;
    int* screen_height;
    int* screen_width;
};

// ---- globals --------------------------------------------------------------

extern const ConsoleOps* console_ops; // the console in use; the headless one until start-up chooses
extern int IGNORE_BEEP;               // bell bits: 1 sound, 2 flash every row, 4 flash the row above the message line
extern int no_scroll;                 // 1: the console cannot scroll a region
extern int no_cell_insert;            // 1: the console cannot open or close a cell inside a row
extern int SCREEN_HEIGHT;             // rows, 25 until the display reads the size
extern int SCREEN_WIDTH;              // columns, 80 until the display reads the size

extern const ConsoleOps headless_console; // batch modes: draws nothing, 80x25
extern const ConsoleOps posix_console;    // the terminal (posix/console_posix.cpp)

// The terminal's console and keyboard when the program is interactive and has
// a terminal; otherwise the headless console and lines of standard input.
void choose_console_and_keyboard(int batch);

// Job-control suspension (the terminal put back, the program stopped, the
// terminal set up again and the screen repainted on resume); null when the
// program has no job control. Returns 0.
extern int (*Platform_Suspend_Handler)();

// 1 when the terminal's size changed (or the terminal was given back and
// taken again) since the last call, with the size now; the display then
// re-reads the size and redraws. Many changes in a burst count once.
int take_screen_size_change(int* cols, int* rows);

// The 16 colour names in PC colour order ("black" .. "white"); -1 for an
// unknown name (matched exactly, case included).
int color_index(const char* name);

} // namespace mox
