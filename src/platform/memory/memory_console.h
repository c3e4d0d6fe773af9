// platform/memory/memory_console.h -- a console that draws into a cell grid
// in memory, for tests: what each cell shows (character, colour number,
// attribute), where the cursor is, the scroll region, the bell, and how much
// was written.
#pragma once
#include "platform/console_state.h"

#include <string>

namespace mox {

extern const ConsoleOps memory_console;

// Makes the memory console current with a blank screen of cols x rows (light
// grey on black), the console state as before any open, and counters at 0.
// SCREEN_WIDTH and SCREEN_HEIGHT take the size too.
void memory_console_init(int cols, int rows);
// Gives every cell the attribute (as if the screen showed it before start).
void memory_console_fill(Attr a);

std::string memory_row_text(int row);       // the row's characters in UTF-8 (right halves skipped)
const GridCell& memory_cell(int row, int col);
void memory_cursor(int* row, int* col);     // the hardware cursor, absolute rows
int memory_bell_count();                    // sounds of the bell
int memory_flash_count();                   // flashes of the bell (each flashes and restores)
int memory_flash_first_row();               // rows of the last flash: first and count
int memory_flash_row_count();
long memory_cells_written();                // cells written by row writes and write_char
int memory_flush_count();                   // flush() calls (ends of screen updates)
const std::string& memory_sent_text();      // everything send_text received
int memory_open_count();                    // open_console calls
int memory_close_count();                   // close_console calls

} // namespace mox
