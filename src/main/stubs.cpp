// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "display/window.h"
#include "main/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/line.h"

#include <cstdio>

#include <unistd.h>

namespace mox {

static int screen_image = 0;

void prepare_console() {}
void clear_screen() {}
void init_tty() {}
void release_tty() {}
void discard_input() {}

void init_display(int) { screen_image = 1; }
void reset_display() {}
int display_exists() { return screen_image; }
void update(Line*, int, int) {}
void show_message_now() {}
void init_default_syntax_table() {}
void touch_screen_rows(int, int, int) {}
Line* screen_row_line(int) { return nullptr; }
// Without a screen image the window's top mark stands for its first row: it
// stays while CLine is within the window's rows below it, else CLine is centred.
Line* top_line_for_window() {
    if (!MWindow) return CLine;
    int rows = MWindow->rows;
    if (rows <= 1) return CLine;
    Line* l = CLine;
    for (int i = 0; i < rows && l; i++) {
        if (l == MWindow->top_mark.line) return l;
        if (l == CBuf->first_line) break;
        l = l->prev;
    }
    l = CLine;
    for (int i = 0; i < (rows - 1) / 2 && l->prev && l != CBuf->first_line; i++) l = l->prev;
    return l;
}
int redraw() {
    touch_all_windows();
    return 0;
}

int EXECUTING_MACRO = 0;
int DEFINING_MACRO = 0;
void init_global_keymap() {}
int make_mini_keymap() { return 1; }
void stop_keyboard_macros() { EXECUTING_MACRO = 0; DEFINING_MACRO = 0; }
void clear_prefix_argument() {}
int prefix_argument_pending() { return 0; }
int dispatching_key_command() { return 0; }
void clear_macro_string_input() {}
// Until keys are read for real: one byte of input is one command; the end
// of input ends the program, so an interactive run cannot spin.
void quit_mox_from_stub();
int dispatch_one_command() {
    unsigned char c;
    if (read(0, &c, 1) != 1) quit_mox_from_stub();
    return 0;
}
int last_command_was_self_insert() { return 0; }

// Columns as the display counts them: TAB to the next tab stop, control
// characters two cells, other bytes one.
static int column_after(int col, unsigned char c) {
    if (c == '\t' && TAB > 0) return ((col - 1) / TAB + 1) * TAB + 1;
    if (c < 32 || c == 127) return col + 2;
    return col + 1;
}
static int end_of_text() {
    int n = CLine->len;
    if (n > 0 && CLine->data[n - 1] == '\n' && CBuf != Mini_Buffer) n--;
    return n;
}
int what_column() {
    int col = 1;
    for (int i = 0; i < Point && i < CLine->len; i++) col = column_after(col, CLine->data[i]);
    return col;
}
int goto_column_best_try(int c) {
    if (c < 1) c = 1;
    Point = end_of_text();
    if (what_column() > c) {
        int col = 1, i = 0, end = Point;
        for (; i < end; i++) {
            int next = column_after(col, CLine->data[i]);
            if (next > c) break;
            col = next;
        }
        Point = i;
    }
    return what_column();
}
void goto_column(int c) {
    if (c < 1) c = 1;
    int r = goto_column_best_try(c);
    if (c <= r) return;
    if (CBuf->flags & READ_ONLY) { error("Buffer is read only!"); return; }
    int n = c - r, c0 = r - 1, c1 = c0 + n;
    int t = TAB > 0 ? c1 / TAB - c0 / TAB : 0;
    if (t > 0) { insert_char_n('\t', t); insert_char_n(' ', c1 % TAB); }
    else while (n > 0) { int k = n > 255 ? 255 : n; insert_char_n(' ', k); n -= k; }
}
int newline() {
    if (CBuf->flags & READ_ONLY) { error("Buffer is read only!"); return 0; }
    insert_text("\n", 1);
    return 1;
}

int read_key() {
    int c = getchar();
    if (c == EOF) { Keyboard_Quit = 1; Error_Code = 2; return 7; }
    for (int d = c; d != '\n' && d != EOF;) d = getchar();
    return c;
}

void set_completion_functions(int (*)(char*), int (*)(char*)) {}
char* read_from_minibuffer(const char*, const char*, const char*) { return nullptr; }

int write_buffer_cmd() { return 0; }

void define_word(const char*) {}
int save_buffers() { return 1; }

} // namespace mox

namespace mox {
int message_line_showing() { return 0; }
}
