// platform/posix/console_posix.cpp -- the console on a terminal. The
// operations draw into a cell grid (what the screen should show); a second
// grid holds what the terminal shows. A flush sends the cells that differ,
// in one write. Scrolling a region and opening or deleting a cell are sent as
// the terminal's own operations and applied to both grids, so that the rows
// they move are not sent again. The terminal's description (terminfo) gives
// the control strings; ANSI/xterm strings stand in for a terminal without one.
#include "platform/console_state.h"

#include "platform/keyboard.h"
#include "platform/posix/terminal.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mox {

// ---- state ---------------------------------------------------------------------

constexpr uint32_t UNKNOWN_CELL = 0xFFFFFFFF; // in the shown grid: the terminal's cell is not known

static Grid want;             // what the screen should show
static Grid shown;            // what the terminal shows once out is written
static std::string out;       // output not yet written
static int term_row = -1, term_col = -1; // the terminal's cursor once out is written; -1 unknown
static Attr term_attr{COLOR_NONE, COLOR_NONE}; // the attribute the terminal draws in; NONE unknown
static bool term_inverse = false;
static int term_rows = 25, term_cols = 80; // the terminal's real size (output is clipped to it)
static bool utf8 = false;     // the locale's character set is UTF-8
static int term_colors = 16;  // colours the terminal has
static bool truecolor = false;
static bool back_color_erase = true; // blanks made by the terminal take the current background
static bool is_open = false;

// ---- control strings --------------------------------------------------------------

struct Controls {
    const char* enter_screen; // the alternate screen on
    const char* leave_screen;
    const char* cursor_normal;
    const char* clear;        // home and clear the screen
    const char* clear_eol;
    const char* insert_cell;  // one blank at the cursor (the rest moves right)
    const char* delete_cell;
    const char* index;        // scroll up one line at the bottom margin
    const char* reverse_index;
    const char* bell;
};
static Controls ctl;

static const char* cap_or(const char* cap, const char* fallback) {
    const char* s = term_string(cap);
    return s ? s : fallback;
}

static void load_controls() {
    ctl.enter_screen = cap_or("smcup", "\x1b[?1049h");
    ctl.leave_screen = cap_or("rmcup", "\x1b[?1049l");
    ctl.cursor_normal = cap_or("cnorm", "\x1b[?25h");
    ctl.clear = cap_or("clear", "\x1b[H\x1b[2J");
    ctl.clear_eol = cap_or("el", "\x1b[K");
    ctl.insert_cell = cap_or("ich1", "\x1b[@");
    ctl.delete_cell = cap_or("dch1", "\x1b[P");
    ctl.index = cap_or("ind", "\n");
    ctl.reverse_index = cap_or("ri", "\x1bM");
    ctl.bell = cap_or("bel", "\a");
    int colors = term_number("colors");
    term_colors = colors > 0 ? colors : 16;
    const char* ct = getenv("COLORTERM");
    truecolor = ct && (strcmp(ct, "truecolor") == 0 || strcmp(ct, "24bit") == 0);
    if (Have_Terminfo) back_color_erase = term_flag("bce");
    const char* cs = nl_langinfo(CODESET);
    utf8 = cs && (strcmp(cs, "UTF-8") == 0 || strcmp(cs, "utf8") == 0);
}

static void put_cup(int row, int col) {
    if (term_string("cup")) {
        out += term_param("cup", row, col);
    } else {
        char b[32];
        snprintf(b, sizeof b, "\x1b[%d;%dH", row + 1, col + 1);
        out += b;
    }
    term_row = row;
    term_col = col;
}

static void put_region(int top, int bottom) {
    if (term_string("csr")) {
        out += term_param("csr", top, bottom);
    } else {
        char b[32];
        snprintf(b, sizeof b, "\x1b[%d;%dr", top + 1, bottom + 1);
        out += b;
    }
    term_row = term_col = -1; // the terminal homes the cursor
}

// ---- colours --------------------------------------------------------------------------

// xterm's 256 colours as red, green, blue.
static void palette_rgb(int n, int* r, int* g, int* b) {
    static const int base[16][3] = {{0, 0, 0},       {205, 0, 0},     {0, 205, 0},   {205, 205, 0},
                                    {0, 0, 238},     {205, 0, 205},   {0, 205, 205}, {229, 229, 229},
                                    {127, 127, 127}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                                    {92, 92, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    if (n < 16) {
        *r = base[n][0];
        *g = base[n][1];
        *b = base[n][2];
    } else if (n < 232) {
        static const int level[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        *r = level[n / 36];
        *g = level[(n / 6) % 6];
        *b = level[n % 6];
    } else {
        *r = *g = *b = 8 + (n - 232) * 10;
    }
}

// The palette colour (below limit) nearest to r, g, b.
static int nearest_palette(int r, int g, int b, int limit) {
    int best = 0;
    long best_d = -1;
    for (int n = 0; n < limit; n++) {
        int pr, pg, pb;
        palette_rgb(n, &pr, &pg, &pb);
        long d = static_cast<long>(pr - r) * (pr - r) + static_cast<long>(pg - g) * (pg - g) +
                 static_cast<long>(pb - b) * (pb - b);
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = n;
        }
    }
    return best;
}

// The PC colour order is blue-green-red; ANSI's is red-green-blue.
static int pc_to_ansi(int i) {
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[i & 7] | (i & 8);
}

// SGR parameters of one colour: fg (30/90/38) or bg (40/100/48).
static void color_params(std::string* s, int c, bool fg) {
    char b[32];
    int base = fg ? 30 : 40;
    if (c == COLOR_DEFAULT || c == COLOR_NONE) return;
    int ansi = -1;
    if (c >= 0 && c < 16) {
        ansi = pc_to_ansi(c);
    } else if (c & COLOR_RGB) {
        int r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255;
        if (truecolor) {
            snprintf(b, sizeof b, ";%d;2;%d;%d;%d", base + 8, r, g, bl);
            *s += b;
            return;
        }
        int n = nearest_palette(r, g, bl, term_colors >= 256 ? 256 : 16);
        if (n >= 16) {
            snprintf(b, sizeof b, ";%d;5;%d", base + 8, n);
            *s += b;
            return;
        }
        ansi = n;
    } else {
        int n = c & 255;
        if (n >= 16 && term_colors >= 256) {
            snprintf(b, sizeof b, ";%d;5;%d", base + 8, n);
            *s += b;
            return;
        }
        if (n >= 16) {
            int r, g, bl;
            palette_rgb(n, &r, &g, &bl);
            n = nearest_palette(r, g, bl, 16);
        }
        ansi = n;
    }
    if (ansi >= 8 && term_colors < 16) { // eight colours: bright text is bold, no bright background
        if (fg) *s += ";1";
        ansi &= 7;
    }
    snprintf(b, sizeof b, ";%d", ansi >= 8 ? base + 60 + (ansi & 7) : base + ansi);
    *s += b;
}

static void put_attr(Attr a, bool inverse) {
    if (a == term_attr && inverse == term_inverse) return;
    std::string s = "\x1b[0";
    color_params(&s, a.fg, true);
    color_params(&s, a.bg, false);
    if (inverse) s += ";7";
    s += "m";
    out += s;
    term_attr = a;
    term_inverse = inverse;
}

// ---- sending cells -----------------------------------------------------------------------

// The bytes of a cell's character. Controls and, outside UTF-8, characters
// the terminal's eight-bit set cannot hold are never sent raw.
static void put_char(const GridCell& c) {
    uint32_t ch = c.ch;
    if (ch < 32 || ch == 127 || (ch >= 128 && ch < 160)) ch = '?';
    if (utf8) {
        append_utf8(&out, ch);
        if (c.comb >= 0x300) append_utf8(&out, c.comb);
    } else {
        out += ch < 256 ? static_cast<char>(ch) : '?';
    }
}

static bool blank_like(const GridCell& a, const GridCell& b) {
    return a.ch == ' ' && a.comb == 0 && b.ch == ' ' && b.comb == 0 && a.attr == b.attr && a.inverse == b.inverse;
}

// Sends the cells of one row that differ from the terminal's.
static void send_row(int r) {
    int cols = std::min(want.cols, term_cols);
    int c = 0;
    while (c < cols) {
        GridCell& w = want.at(r, c);
        if (w == shown.at(r, c) && !(c + 1 < cols && want.at(r, c + 1).ch == 0 && !(want.at(r, c + 1) == shown.at(r, c + 1)))) {
            c++;
            continue;
        }
        if (w.ch == 0 && c > 0) { // a right half changed: send its left half again
            c--;
            continue;
        }
        // The rest of the row blank in one attribute: clear it in one go.
        if (w.ch == ' ' && (back_color_erase || (w.attr.bg == COLOR_DEFAULT && !w.inverse))) {
            int e = c + 1;
            while (e < cols && blank_like(want.at(r, e), w)) e++;
            if (e == cols && cols - c > 4) {
                if (term_row != r || term_col != c) put_cup(r, c);
                put_attr(w.attr, w.inverse);
                out += ctl.clear_eol;
                for (int k = c; k < cols; k++) shown.at(r, k) = w;
                break;
            }
        }
        int width = (c + 1 < cols && want.at(r, c + 1).ch == 0) ? 2 : 1;
        if (term_row != r || term_col != c) put_cup(r, c);
        put_attr(w.attr, w.inverse);
        if (w.ch == 0) out += ' '; // an orphan right half
        else put_char(w);
        for (int k = 0; k < width; k++) shown.at(r, c + k) = want.at(r, c + k);
        c += width;
        term_col = c < term_cols ? c : -1; // past the last column the terminal's cursor waits to wrap
        if (term_col < 0) term_row = -1;
    }
}

static void write_out() {
    if (out.empty()) return;
    term_write(out.data(), out.size());
    out.clear();
}

static void forget_shown() {
    for (GridCell& c : shown.cells) c.ch = UNKNOWN_CELL;
    term_row = term_col = -1;
    term_attr = {COLOR_NONE, COLOR_NONE};
}

static void px_flush() {
    if (!is_open) return;
    if (Term_Repaint) {
        Term_Repaint = 0;
        forget_shown();
    }
    int rows = std::min(want.rows, term_rows);
    for (int r = 0; r < rows; r++) send_row(r);
    int hr = std::min(want.hw_row, term_rows - 1), hc = std::min(want.hw_col, term_cols - 1);
    if (term_row != hr || term_col != hc) put_cup(hr, hc);
    write_out();
}

// ---- the operations --------------------------------------------------------------------

static void px_move_cursor(int row, int col) { grid_move_cursor(&want, row, col); }

// Whether the terminal can be asked to move the cells of a row: not when the
// row holds wide or combined characters, which terminals move differently.
static bool row_is_plain(int r) {
    if (r < 0 || r >= want.rows || r >= term_rows) return false;
    for (int c = 0; c < want.cols; c++) {
        const GridCell& a = want.at(r, c);
        const GridCell& b = shown.at(r, c);
        if (a.ch == 0 || a.comb || b.ch == 0 || b.comb || b.ch == UNKNOWN_CELL) return false;
    }
    return true;
}

static void px_open_cell() {
    int r = want.hw_row, c = want.hw_col;
    if (is_open && want.cols == term_cols && row_is_plain(r)) {
        put_cup(r, c);
        out += ctl.insert_cell;
        for (int k = shown.cols - 1; k > c; k--) shown.at(r, k) = shown.at(r, k - 1);
        shown.at(r, c).ch = UNKNOWN_CELL;
    }
    grid_open_cell(&want);
}

static void px_delete_cell() {
    int r = want.hw_row, c = want.hw_col;
    if (is_open && want.cols == term_cols && row_is_plain(r)) {
        put_cup(r, c);
        out += ctl.delete_cell;
        for (int k = c; k < shown.cols - 1; k++) shown.at(r, k) = shown.at(r, k + 1);
        shown.at(r, shown.cols - 1).ch = UNKNOWN_CELL;
    }
    grid_delete_cell(&want);
}

static void px_close_cell() {}
static void px_clear_to_eol() { grid_clear_to_eol(&want); }
static void px_blank_row() { grid_blank_row(&want); }
static void px_normal_color() { select_color(0); }

// The region's rows move on the terminal too; the rows that open are blanks
// in colour 0 when the terminal erases in the current colour, else unknown.
static void px_scroll(int n, bool up) {
    int top = std::max(region_top, 0);
    int bottom = std::min(region_bottom, want.rows - 1);
    grid_scroll(&want, n, up);
    if (!is_open || n <= 0 || top > bottom || bottom >= term_rows || want.cols != term_cols) return;
    n = std::min(n, bottom - top + 1);
    put_attr(current_attr, false);
    bool whole = top == 0 && bottom == term_rows - 1;
    if (!whole) put_region(top, bottom);
    put_cup(up ? bottom : top, 0);
    for (int i = 0; i < n; i++) out += up ? ctl.index : ctl.reverse_index;
    if (!whole) put_region(0, term_rows - 1);
    term_row = term_col = -1;
    GridCell blank{back_color_erase ? ' ' : UNKNOWN_CELL, 0, 0, current_attr, false};
    auto row = [](int r) { return shown.cells.begin() + r * shown.cols; };
    if (up) {
        std::copy(row(top + n), row(bottom + 1), row(top));
        std::fill(row(bottom + 1 - n), row(bottom + 1), blank);
    } else {
        std::copy_backward(row(top), row(bottom + 1 - n), row(bottom + 1));
        std::fill(row(top), row(top + n), blank);
    }
}

static void px_scroll_up(int n) { px_scroll(n, true); }
static void px_scroll_down(int n) { px_scroll(n, false); }

static void px_clear_screen() {
    grid_clear_screen(&want);
    if (!is_open) return;
    put_attr(current_attr, false);
    out += ctl.clear;
    term_row = term_col = 0;
    GridCell blank{back_color_erase ? ' ' : UNKNOWN_CELL, 0, 0, current_attr, false};
    std::fill(shown.cells.begin(), shown.cells.end(), blank);
}

// The flash inverts the chosen rows for 100 ms; the sound is the terminal's bell.
static void px_ring_bell() {
    if (IGNORE_BEEP == 0) return;
    int first, count;
    bell_flash_rows(&first, &count);
    if (IGNORE_BEEP & 1) out += ctl.bell;
    if (count) {
        grid_invert_rows(&want, first, count);
        px_flush();
        usleep(100000);
        grid_invert_rows(&want, first, count);
    }
    px_flush();
}

static void px_write_row(const Cell* cells, const Cell*, int count, int row) {
    grid_write_row(&want, cells, count, row);
}

static void px_send_text(const char* s) {
    write_out();
    term_write(s, strlen(s));
    term_row = term_col = -1; // the text may have moved the cursor or changed colours
    term_attr = {COLOR_NONE, COLOR_NONE};
}

static void px_write_char(int c) { grid_write_char(&want, c, px_ring_bell); }

static void px_read_screen_size(int* cols, int* rows) {
    struct winsize ws {};
    if (Tty_Fd >= 0 && ioctl(Tty_Fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        *cols = ws.ws_col;
        *rows = ws.ws_row;
        return;
    }
    int c = term_number("cols"), r = term_number("lines");
    *cols = c > 0 ? c : 80;
    *rows = r > 0 ? r : 25;
}

static void px_open_console() {
    if (!ctl.enter_screen) load_controls();
    px_read_screen_size(&term_cols, &term_rows);
    Normal_Attr = {COLOR_DEFAULT, COLOR_DEFAULT}; // the terminal's own colours play light grey on black
    open_console_common(nullptr);
    grid_init(&want, SCREEN_WIDTH, SCREEN_HEIGHT, Normal_Attr);
    grid_init(&shown, SCREEN_WIDTH, SCREEN_HEIGHT, Normal_Attr);
    forget_shown();
    std::string setup = ctl.enter_screen;
    std::string restore = std::string("\x1b[0m") + ctl.cursor_normal + ctl.leave_screen;
    set_setup_text(RESTORE_CONSOLE, setup.c_str());
    set_restore_text(RESTORE_CONSOLE, restore.c_str());
    out += setup;
    is_open = true;
    px_clear_screen();
    px_flush();
}

static void px_close_console() {
    grid_close_console(&want);
    if (!is_open) return;
    px_flush();
    out += "\x1b[0m";
    out += ctl.cursor_normal;
    out += ctl.leave_screen;
    write_out();
    is_open = false;
    set_restore_text(RESTORE_CONSOLE, nullptr);
    set_setup_text(RESTORE_CONSOLE, nullptr);
}

static void px_set_region(int top, int bottom) {
    region_top = top;
    region_bottom = bottom;
}

static void px_reset_region() {
    region_top = 0;
    region_bottom = SCREEN_HEIGHT;
}

static void px_prepare_console() {
    load_controls();
    term_attr = {COLOR_NONE, COLOR_NONE};
}

static void px_define_color(int n, const char*, const char* fg, const char* bg) { define_color_common(n, fg, bg); }

const ConsoleOps posix_console = {
    .move_cursor = px_move_cursor,
    .open_cell = px_open_cell,
    .close_cell = px_close_cell,
    .clear_to_eol = px_clear_to_eol,
    .scroll_up = px_scroll_up,
    .delete_cell = px_delete_cell,
    .blank_row = px_blank_row,
    .normal_color = px_normal_color,
    .clear_screen = px_clear_screen,
    .ring_bell = px_ring_bell,
    .scroll_down = px_scroll_down,
    .write_row = px_write_row,
    .send_text = px_send_text,
    .write_char = px_write_char,
    .open_console = px_open_console,
    .close_console = px_close_console,
    .reset_color = px_normal_color,
    .set_region = px_set_region,
    .reset_region = px_reset_region,
    .prepare_console = px_prepare_console,
    .define_color = px_define_color,
    .read_screen_size = px_read_screen_size,
    .flush = px_flush,
    .ignore_beep = &IGNORE_BEEP,
    .no_scroll = &no_scroll,
    .no_cell_insert = &no_cell_insert,
    .screen_height = &SCREEN_HEIGHT,
    .screen_width = &SCREEN_WIDTH,
};

// ---- choosing the console and keyboard -------------------------------------------------------

void choose_console_and_keyboard(int batch) {
    if (batch || !open_terminal()) {
        console_ops = &headless_console;
        keyboard_ops = &stdin_keyboard;
        return;
    }
    setlocale(LC_CTYPE, "");
    console_ops = &posix_console;
    keyboard_ops = &posix_keyboard;
    // Job control: the shell gave this program its own process group, which
    // owns the terminal, and did not make it ignore the stop signal.
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    bool job_control = old.sa_handler != SIG_IGN && tcgetpgrp(Tty_Fd) == getpgrp();
    install_terminal_signals();
    atexit(restore_terminal_now);
    if (job_control) Platform_Suspend_Handler = suspend_to_shell;
}

int (*Platform_Suspend_Handler)() = nullptr;

} // namespace mox
