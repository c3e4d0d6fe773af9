// platform/posix/console_posix.cpp -- the console on a terminal. The
// operations draw into a cell grid (what the screen should show); a second
// grid holds what the terminal shows. A flush sends the cells that differ,
// in one write, the fewest bytes it finds: unchanged runs are passed over
// with the cheapest cursor motion, colours are sent only on a change, a
// region scroll is sent only when that is shorter than sending the moved
// rows, and a row whose text moved sideways is shifted by inserting or
// deleting cells. Opening or deleting a cell is sent as the terminal's own
// operation and applied to both grids. The terminal's description (terminfo)
// gives the control strings; ANSI/xterm strings stand in for a terminal
// without one.
#include "platform/console_state.h"

#include "platform/keyboard.h"
#include "platform/posix/terminal.h"

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace mox {

// ---- state ---------------------------------------------------------------------

constexpr uint32_t UNKNOWN_CELL = 0xFFFFFFFF; // in the shown grid: the terminal's cell is not known

static Grid want;             // what the screen should show
static Grid shown;            // what the terminal shows once out is written
static std::string out;       // output not yet written
// The terminal's cursor once out is written; -1 unknown. A known row with an
// unknown column: after inserting or deleting lines, or waiting to wrap
// after the row's last column.
static int term_row = -1, term_col = -1;
static Attr term_attr{COLOR_NONE, COLOR_NONE}; // the attribute the terminal draws in; NONE unknown
static bool term_inverse = false;
static int term_rows = 25, term_cols = 80; // the terminal's real size (output is clipped to it)
static bool utf8 = false;     // the locale's character set is UTF-8
static int term_colors = 16;  // colours the terminal has
static bool truecolor = false;
static bool back_color_erase = true; // blanks made by the terminal take the current background
static bool is_open = false;
static bool leave_pending = false; // closed, still on the alternate screen

// ---- control strings --------------------------------------------------------------

struct Controls {
    const char* enter_screen; // the alternate screen on
    const char* leave_screen;
    const char* cursor_normal;
    const char* clear;        // home and clear the screen
    const char* clear_eol;
    const char* index;        // scroll up one line at the bottom margin
    const char* reverse_index;
    const char* bell;
};
static Controls ctl;

static const char* cap_or(const char* cap, const char* fallback) {
    const char* s = term_string(cap);
    return s ? s : fallback;
}

static void load_motions();

static void load_controls() {
    ctl.enter_screen = cap_or("smcup", "\x1b[?1049h");
    ctl.leave_screen = cap_or("rmcup", "\x1b[?1049l");
    ctl.cursor_normal = cap_or("cnorm", "\x1b[?25h");
    ctl.clear = cap_or("clear", "\x1b[H\x1b[2J");
    ctl.clear_eol = cap_or("el", "\x1b[K");
    ctl.index = cap_or("ind", "\n");
    ctl.reverse_index = cap_or("ri", "\x1bM");
    ctl.bell = cap_or("bel", "\a");
    int colors = term_number("colors");
    term_colors = colors > 0 ? colors : 16;
    const char* ct = getenv("COLORTERM");
    truecolor = ct && (strcmp(ct, "truecolor") == 0 || strcmp(ct, "24bit") == 0);
    if (Have_Terminfo) back_color_erase = term_flag("bce");
    load_motions();
    const char* cs = nl_langinfo(CODESET);
    utf8 = cs && (strcmp(cs, "UTF-8") == 0 || strcmp(cs, "utf8") == 0);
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

// Selects attribute a the shorter way: reset and set it whole, or change
// only the colours that differ (not where bright colours are sent as bold,
// which only a reset takes back).
static void put_attr(Attr a, bool inverse) {
    if (a == term_attr && inverse == term_inverse) return;
    std::string whole = "\x1b[0";
    color_params(&whole, a.fg, true);
    color_params(&whole, a.bg, false);
    if (inverse) whole += ";7";
    whole += "m";
    if (whole == "\x1b[0m") whole = "\x1b[m";
    bool known = term_attr.fg != COLOR_NONE && term_attr.bg != COLOR_NONE;
    if (known && term_colors >= 16) {
        std::string part;
        if (a.fg != term_attr.fg) {
            if (a.fg == COLOR_DEFAULT) part += ";39";
            else color_params(&part, a.fg, true);
        }
        if (a.bg != term_attr.bg) {
            if (a.bg == COLOR_DEFAULT) part += ";49";
            else color_params(&part, a.bg, false);
        }
        if (inverse != term_inverse) part += inverse ? ";7" : ";27";
        part = "\x1b[" + part.substr(1) + "m";
        if (part.size() < whole.size()) whole = part;
    }
    out += whole;
    term_attr = a;
    term_inverse = inverse;
}

// ---- comparing cells -------------------------------------------------------------------

// Two cells look the same on the terminal. A blank shows only its background,
// so blanks that differ in their foreground alone are the same.
static bool same_look(const GridCell& a, const GridCell& b) {
    if (a.ch != b.ch || a.comb != b.comb) return false;
    if (a.ch == ' ' && a.comb == 0 && !a.inverse && !b.inverse) return a.attr.bg == b.attr.bg;
    return a.attr == b.attr && a.inverse == b.inverse;
}

static bool is_blank(const GridCell& c) { return c.ch == ' ' && c.comb == 0 && !c.inverse; }

// The terminal already draws cell c in the right colours: the same attribute,
// or for a blank, the same background.
static bool attr_fits(const GridCell& c) {
    if (is_blank(c) && !term_inverse) return term_attr.bg == c.attr.bg && c.attr.bg != COLOR_NONE;
    return c.attr == term_attr && c.inverse == term_inverse;
}

static void put_cell_attr(const GridCell& c) {
    if (!attr_fits(c)) put_attr(c.attr, c.inverse);
}

// What the terminal leaves in a cell it erases (clear, erase to the end of
// the line, rows opened by a scroll) while drawing in attribute a: a blank in
// its background, or unknown when the terminal may not erase in it.
static GridCell erased_cell(Attr a) {
    bool known = back_color_erase || a.bg == COLOR_DEFAULT;
    return GridCell{known ? uint32_t(' ') : UNKNOWN_CELL, 0, 0, a, false};
}

// ---- cursor motion ----------------------------------------------------------------------

// The motion strings of the terminal. A string capability is empty when the
// terminal has none; the parametrised ones are made on demand.
struct Motions {
    std::string cr, down1, up1, right1, left1, home, tab;
    int tab_width = 0;          // the terminal's tab stops at start (every n columns), 0: tabs not used
    bool lf_moves_down = false; // down1 is a line feed that keeps the column (no output processing)
    bool late_wrap = false;     // after the last column the cursor stays on the row until the next character
};
static Motions mv;

// A capability with parameters a and b (rows and columns from 0, counts as
// they are): the terminal's own form, or without a terminal description the
// ANSI form (positions are then written from 1: one_based); "" when the
// terminal lacks it.
static std::string cap_param(const char* cap, const char* ansi, int a, int b = 0, int one_based = 0) {
    if (Have_Terminfo) return term_param(cap, a, b);
    char buf[40];
    snprintf(buf, sizeof buf, ansi, a + one_based, b + one_based);
    return buf;
}

static std::string cup_string(int row, int col) {
    std::string s = cap_param("cup", "\x1b[%d;%dH", row, col, 1);
    if (s.empty()) {
        char b[32];
        snprintf(b, sizeof b, "\x1b[%d;%dH", row + 1, col + 1);
        s = b;
    }
    return s;
}

static void load_motions() {
    mv.cr = cap_or("cr", "\r");
    mv.down1 = cap_or("cud1", "\n");
    mv.up1 = cap_or("cuu1", "\x1b[A");
    mv.right1 = cap_or("cuf1", "\x1b[C");
    mv.left1 = cap_or("cub1", "\b");
    mv.home = cap_or("home", "\x1b[H");
    const char* ht = term_string("ht");
    int it = term_number("it");
    mv.tab = ht ? ht : "";
    mv.tab_width = ht && it > 0 ? it : 0;
    mv.late_wrap = !Have_Terminfo || term_flag("xenl") || !term_flag("am"); // no automatic margins: no wrap at all
    mv.lf_moves_down = false;
    struct termios t {};
    if (Tty_Fd >= 0 && tcgetattr(Tty_Fd, &t) == 0) mv.lf_moves_down = !(t.c_oflag & OPOST);
}

static std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

static void keep_shorter(std::string* best, std::string cand, bool* have) {
    if (!*have || cand.size() < best->size()) {
        *best = std::move(cand);
        *have = true;
    }
}

// Bytes that redraw the cells from..to - 1 of row r as they already are, in
// the terminal's current colours; false when that is not possible (a cell not
// known, wide, combined, in other colours, or in the last column).
static bool rewrite_cells(int r, int from, int to, std::string* s) {
    if (to >= term_cols) return false;
    for (int c = from; c < to; c++) {
        const GridCell& w = want.at(r, c);
        const GridCell& h = shown.at(r, c);
        if (w.ch == 0 || w.comb || w.ch == UNKNOWN_CELL || !same_look(w, h) || !attr_fits(w)) return false;
        if (c + 1 < want.cols && want.at(r, c + 1).ch == 0) return false;
        if (w.ch < 32 || w.ch == 127 || (w.ch >= 128 && w.ch < 160) || (!utf8 && w.ch > 255)) return false;
        if (utf8) append_utf8(s, w.ch);
        else *s += static_cast<char>(w.ch);
        if (s->size() > 8) return false; // longer than any move
    }
    return true;
}

// n copies of a one-line operation, or its parametrised form if shorter.
static std::string times(const char* one, const char* cap, const char* ansi, int n) {
    std::string a = one ? repeat(one, n) : std::string();
    std::string p = cap_param(cap, ansi, n);
    if (!p.empty() && (a.empty() || p.size() < a.size())) return p;
    return a;
}

// A one-line capability of the terminal; without a terminal description
// the ANSI form.
static const char* cap_one(const char* cap, const char* ansi) {
    const char* t = term_string(cap);
    return t ? t : Have_Terminfo ? nullptr : ansi;
}

// The cheapest way right along row r from column a to column b without tabs.
static void plain_right(int r, int a, int b, std::string* best, bool* have) {
    if (a == b) {
        keep_shorter(best, {}, have);
        return;
    }
    std::string cells;
    if (rewrite_cells(r, a, b, &cells)) keep_shorter(best, cells, have);
    if (!mv.right1.empty() && b - a <= 4) keep_shorter(best, repeat(mv.right1, b - a), have);
    std::string p = cap_param("cuf", "\x1b[%dC", b - a);
    if (!p.empty()) keep_shorter(best, p, have);
}

// The cheapest way along row r from column a to column b.
static std::string horizontal(int r, int a, int b) {
    if (a == b) return {};
    std::string best;
    bool have = false;
    std::string p = cap_param("hpa", "\x1b[%dG", b, 0, 1);
    if (!p.empty()) keep_shorter(&best, p, &have);
    if (b > a) {
        plain_right(r, a, b, &best, &have);
        if (mv.tab_width > 0) { // tab stops, then the rest
            std::string tabs;
            int c = a;
            while ((c / mv.tab_width + 1) * mv.tab_width <= b) {
                c = (c / mv.tab_width + 1) * mv.tab_width;
                tabs += mv.tab;
            }
            std::string rest;
            bool have_rest = false;
            if (c > a) plain_right(r, c, b, &rest, &have_rest);
            if (have_rest) keep_shorter(&best, tabs + rest, &have);
        }
    } else {
        if (!mv.left1.empty() && a - b <= 4) keep_shorter(&best, repeat(mv.left1, a - b), &have);
        p = cap_param("cub", "\x1b[%dD", a - b);
        if (!p.empty()) keep_shorter(&best, p, &have);
    }
    return have ? best : cup_string(r, b);
}

// The cheapest way from row a to row b, keeping the column.
static std::string vertical(int a, int b) {
    if (a == b) return {};
    std::string best;
    bool have = false;
    if (b > a) {
        if (!mv.down1.empty() && b - a <= 4 && (mv.down1 != "\n" || mv.lf_moves_down))
            keep_shorter(&best, repeat(mv.down1, b - a), &have);
        std::string p = cap_param("cud", "\x1b[%dB", b - a);
        if (!p.empty()) keep_shorter(&best, p, &have);
    } else {
        if (!mv.up1.empty() && a - b <= 4) keep_shorter(&best, repeat(mv.up1, a - b), &have);
        std::string p = cap_param("cuu", "\x1b[%dA", a - b);
        if (!p.empty()) keep_shorter(&best, p, &have);
    }
    std::string p = cap_param("vpa", "\x1b[%dd", b, 0, 1);
    if (!p.empty()) keep_shorter(&best, p, &have);
    return best; // "" only when the terminal cannot move vertically: the caller takes cup
}

// Moves the terminal's cursor to (r, c) the cheapest way: not at all, along
// the row, to the row's start, by relative moves, over the cells in between
// (sent again as they are), by tab stops, or with an absolute move. A row
// known without its column (after a line insertion, or waiting to wrap at
// the row's end) is left by a carriage return.
static void move_to(int r, int c) {
    if (term_row == r && term_col == c) return;
    std::string best = cup_string(r, c);
    if (r == 0 && c == 0 && !mv.home.empty() && mv.home.size() < best.size()) best = mv.home;
    if (term_row >= 0) {
        std::string v = vertical(term_row, r);
        if (term_row == r || !v.empty()) {
            if (term_col >= 0) {
                std::string a = v + horizontal(r, term_col, c);
                if (a.size() < best.size()) best = a;
            }
            std::string b = mv.cr + v + horizontal(r, 0, c);
            if (!mv.cr.empty() && b.size() < best.size()) best = b;
        }
    }
    out += best;
    term_row = r;
    term_col = c;
}

// What the terminal is known to show and where its cursor is.
struct Term_State {
    std::vector<GridCell> cells;
    int row, col;
    Attr attr;
    bool inverse;
};
static Term_State save_term() { return {shown.cells, term_row, term_col, term_attr, term_inverse}; }
static void restore_term(Term_State& t) {
    shown.cells.swap(t.cells);
    term_row = t.row;
    term_col = t.col;
    term_attr = t.attr;
    term_inverse = t.inverse;
}

// The same for one row only.
static Term_State save_row(int r) {
    auto row = shown.cells.begin() + r * shown.cols;
    return {std::vector<GridCell>(row, row + shown.cols), term_row, term_col, term_attr, term_inverse};
}
static void restore_row(int r, const Term_State& t) {
    std::copy(t.cells.begin(), t.cells.end(), shown.cells.begin() + r * shown.cols);
    term_row = t.row;
    term_col = t.col;
    term_attr = t.attr;
    term_inverse = t.inverse;
}

// ---- sending cells -----------------------------------------------------------------------

// The bytes of a cell's character. Controls and, outside UTF-8, characters
// the terminal's eight-bit set cannot hold are never sent raw.
static void put_char(const GridCell& c) {
    uint32_t ch = c.ch;
    if (ch < 32 || ch == 127 || (ch >= 128 && ch < 160)) ch = '?';
    if (utf8 || ch > 255) { // above 255 only UTF-8 can carry it
        append_utf8(&out, ch);
        if (c.comb >= 0x300) append_utf8(&out, c.comb);
    } else {
        out += static_cast<char>(ch); // the terminal's eight-bit character set
    }
}

// Whether the cell at (r, c) is a wide character with its right half beside it.
static bool wide_pair(int r, int c, int cols) {
    const GridCell& w = want.at(r, c);
    return w.ch >= 0x1100 && c + 1 < cols && want.at(r, c + 1).ch == 0 && wcwidth(static_cast<wchar_t>(w.ch)) == 2;
}

// The same on the terminal as it is believed to show.
static bool shown_pair(int r, int c, int cols) {
    const GridCell& s = shown.at(r, c);
    return s.ch >= 0x1100 && s.ch != UNKNOWN_CELL && c + 1 < cols && shown.at(r, c + 1).ch == 0;
}

// The cell at (r, c) differs from the terminal's, or is the left half of a
// wide character whose right half does.
static bool needs_sending(int r, int c, int cols) {
    if (!same_look(want.at(r, c), shown.at(r, c))) return true;
    bool pair = wide_pair(r, c, cols);
    if (pair != shown_pair(r, c, cols)) return true;
    return pair && !same_look(want.at(r, c + 1), shown.at(r, c + 1));
}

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

// Sends the cells of one row that differ from the terminal's: unchanged runs
// (a shared indentation, a shared end) are passed over, and a rest of the row
// that becomes blank is erased in one go when that is shorter. Returns
// whether anything was sent.
static bool send_row_cells(int r) {
    int cols = std::min(want.cols, term_cols);
    bool sent = false;
    int c = 0;
    while (c < cols) {
        if (!needs_sending(r, c, cols)) {
            c++;
            continue;
        }
        const GridCell& w = want.at(r, c);
        if (w.ch == 0 && c > 0 && wide_pair(r, c - 1, cols)) { // a right half changed: send its left half again
            c--;
            continue;
        }
        sent = true;
        // Writing over the right half of a wide character on the terminal
        // erases its left half, which is then sent again.
        bool left_lost = c > 0 && shown.at(r, c).ch == 0 && shown_pair(r, c - 1, cols);
        // The rest of the row blank in one background: erase it when more
        // cells differ there than the erase costs bytes.
        if (is_blank(w) && erased_cell(w.attr).ch == ' ') {
            int e = c + 1, differ = 1;
            while (e < cols && is_blank(want.at(r, e)) && want.at(r, e).attr.bg == w.attr.bg) {
                if (!same_look(want.at(r, e), shown.at(r, e))) differ++;
                e++;
            }
            if (e == cols && differ >= static_cast<int>(strlen(ctl.clear_eol))) {
                move_to(r, c);
                put_cell_attr(w);
                out += ctl.clear_eol;
                for (int k = c; k < cols; k++) shown.at(r, k) = erased_cell(term_attr);
                if (!left_lost) break;
                shown.at(r, c - 1).ch = UNKNOWN_CELL;
                c--;
                continue;
            }
        }
        int width = wide_pair(r, c, cols) ? 2 : 1;
        // ... and over the left half, its right half.
        bool right_lost = c + width < cols && shown_pair(r, c + width - 1, cols);
        move_to(r, c);
        put_cell_attr(w);
        shown.at(r, c) = w;
        if (w.ch == 0) { // a right half without its left
            out += ' ';
            shown.at(r, c).ch = ' ';
        } else if (width == 1 && w.ch >= 0x1100 && wcwidth(static_cast<wchar_t>(w.ch)) == 2) { // a wide character without room
            out += '?';
            shown.at(r, c).ch = '?';
        } else {
            put_char(w);
            if (width == 2) shown.at(r, c + 1) = want.at(r, c + 1);
        }
        if (right_lost) shown.at(r, c + width).ch = UNKNOWN_CELL;
        term_col = c + width < term_cols ? c + width : -1; // past the last column the terminal's cursor waits to wrap
        if (term_col < 0 && !mv.late_wrap) term_row = -1;
        if (left_lost) {
            shown.at(r, c - 1).ch = UNKNOWN_CELL;
            c--;
        } else {
            c += width;
        }
    }
    return sent;
}

// Text typed or deleted in the middle of a row moves the rest of it: the
// terminal is asked to insert (k > 0) or delete (k < 0) cells at column p,
// and what still differs is sent as cells.
static bool shift_row(int r, int p, int k) {
    std::string op = k > 0 ? times(cap_one("ich1", "\x1b[@"), "ich", "\x1b[%d@", k)
                           : times(cap_one("dch1", "\x1b[P"), "dch", "\x1b[%dP", -k);
    if (op.empty()) return false;
    move_to(r, p);
    out += op;
    GridCell blank = erased_cell(term_attr);
    int cols = shown.cols;
    if (k > 0) {
        for (int c = cols - 1; c >= p + k; c--) shown.at(r, c) = shown.at(r, c - k);
        for (int c = p; c < p + k; c++) shown.at(r, c) = blank;
    } else {
        for (int c = p; c < cols + k; c++) shown.at(r, c) = shown.at(r, c - k);
        for (int c = cols + k; c < cols; c++) shown.at(r, c) = blank;
    }
    return true;
}

// Sends one row the shortest way: its differing cells as they are, or after
// shifting its cells by up to four places when a run of them moved.
static bool send_row(int r) {
    int cols = std::min(want.cols, term_cols);
    int p = 0, q = cols - 1;
    while (p < cols && same_look(want.at(r, p), shown.at(r, p))) p++;
    if (p == cols) return send_row_cells(r); // only a wide character's half can differ
    while (q > p && same_look(want.at(r, q), shown.at(r, q))) q--;
    if (q - p < 6 || want.cols != term_cols || !row_is_plain(r)) return send_row_cells(r);
    // The shifts worth trying: those after which cells line up.
    int shifts[8], count = 0;
    for (int k = -4; k <= 4; k++) {
        if (k == 0) continue;
        int n = 0;
        for (int c = k > 0 ? p + k : p; c <= q && c - k < cols; c++)
            if (same_look(want.at(r, c), shown.at(r, c - k)) && !same_look(want.at(r, c), shown.at(r, c))) n++;
        if (n >= 4) shifts[count++] = k;
    }
    if (count == 0) return send_row_cells(r);
    size_t base = out.size();
    Term_State start = save_row(r);
    send_row_cells(r);
    std::string best = out.substr(base);
    Term_State best_state = save_row(r);
    for (int i = 0; i < count; i++) {
        out.resize(base);
        restore_row(r, start);
        if (!shift_row(r, p, shifts[i])) continue;
        send_row_cells(r);
        if (out.size() - base < best.size()) {
            best = out.substr(base);
            best_state = save_row(r);
        }
    }
    out.resize(base);
    out += best;
    restore_row(r, best_state);
    return true;
}

// ---- scrolling ------------------------------------------------------------------------------

// A region scroll asked for since the last flush; the terminal is asked to
// do it only when that costs fewer bytes than sending the moved rows again.
struct Scroll_Op {
    int top, bottom; // region, rows from 0, bottom included
    int n;           // rows moved, > 0
    bool up;
    Attr attr;       // attribute the opening rows are blanked in
};
static std::vector<Scroll_Op> pending_scrolls;

// A scroll with a scroll region and line feeds (reverse line feeds down).
static void scroll_by_region(const Scroll_Op& s) {
    int last = term_rows - 1;
    bool whole = s.top == 0 && s.bottom == last;
    if (!whole) {
        out += cap_param("csr", "\x1b[%d;%dr", s.top, s.bottom, 1);
        term_row = term_col = -1; // the terminal homes its cursor
    }
    move_to(s.up ? s.bottom : s.top, 0);
    if (s.up) out += times(ctl.index, "indn", "\x1b[%dS", s.n);
    else out += times(ctl.reverse_index, "rin", "\x1b[%dT", s.n);
    if (!whole) out += cap_param("csr", "\x1b[%d;%dr", 0, last, 1);
    term_row = term_col = -1;
}

// A scroll by deleting lines at one end of the region and inserting as many
// at the other (the rows below the region move away and back).
static void scroll_by_lines(const Scroll_Op& s, const std::string& dl, const std::string& il) {
    int last = term_rows - 1;
    auto at = [](int r, const std::string& op) {
        move_to(r, 0);
        out += op;
        term_col = -1; // the row stays, the column is not known
    };
    if (s.up) {
        at(s.top, dl);
        if (s.bottom != last) at(s.bottom - s.n + 1, il);
    } else {
        if (s.bottom != last) at(s.bottom - s.n + 1, dl);
        at(s.top, il);
    }
}

// Sends one scroll, the shorter of the two ways the terminal has, and moves
// the terminal's picture with it.
static void send_scroll(const Scroll_Op& s) {
    std::string dl = times(cap_one("dl1", "\x1b[M"), "dl", "\x1b[%dM", s.n);
    std::string il = times(cap_one("il1", "\x1b[L"), "il", "\x1b[%dL", s.n);
    bool region = term_string("csr") || !Have_Terminfo || (s.top == 0 && s.bottom == term_rows - 1);
    if (!region && (dl.empty() || il.empty())) return; // the rows are sent again instead
    if (term_attr.bg != s.attr.bg || term_inverse) put_attr(s.attr, false);
    size_t base = out.size();
    int row = term_row, col = term_col;
    if (region) scroll_by_region(s);
    if (!dl.empty() && !il.empty()) {
        std::string by_region = out.substr(base);
        int region_row = term_row, region_col = term_col;
        out.resize(base);
        term_row = row;
        term_col = col;
        scroll_by_lines(s, dl, il);
        if (region && by_region.size() <= out.size() - base) {
            out.resize(base);
            out += by_region;
            term_row = region_row;
            term_col = region_col;
        }
    }
    GridCell blank = erased_cell(term_attr);
    int n = std::min(s.n, s.bottom - s.top + 1);
    auto rows = [](int r) { return shown.cells.begin() + r * shown.cols; };
    if (s.up) {
        std::copy(rows(s.top + n), rows(s.bottom + 1), rows(s.top));
        std::fill(rows(s.bottom + 1 - n), rows(s.bottom + 1), blank);
    } else {
        std::copy_backward(rows(s.top), rows(s.bottom + 1 - n), rows(s.bottom + 1));
        std::fill(rows(s.top), rows(s.top + n), blank);
    }
}

// The scrolls asked for are sent now (before an operation that works on
// the terminal's cells directly).
static void commit_scrolls() {
    for (const Scroll_Op& s : pending_scrolls) send_scroll(s);
    pending_scrolls.clear();
}

// ---- flushing -------------------------------------------------------------------------------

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

// Sends every row that differs; returns how many rows were sent.
static int send_rows() {
    int rows = std::min(want.rows, term_rows), n = 0;
    for (int r = 0; r < rows; r++)
        if (send_row(r)) n++;
    return n;
}

constexpr size_t Long_Output = 4096;

static void px_flush() {
    if (!is_open) return;
    if (Term_Repaint) {
        Term_Repaint = 0;
        pending_scrolls.clear();
        forget_shown();
    }
    size_t base = out.size();
    int rows_sent;
    if (pending_scrolls.empty()) {
        rows_sent = send_rows();
    } else {
        // Either the terminal scrolls and the rest is sent, or the rows are
        // sent as they are: whichever is shorter.
        Term_State before = save_term();
        commit_scrolls();
        send_rows();
        std::string scrolled = out.substr(base);
        Term_State after = save_term();
        out.resize(base);
        restore_term(before);
        rows_sent = send_rows();
        if (scrolled.size() < out.size() - base) {
            out.resize(base);
            out += scrolled;
            restore_term(after);
        }
        pending_scrolls.clear();
        if (rows_sent < 2 && out.size() - base > 0) rows_sent = 2; // a scroll moves many rows
    }
    // A long drawing, which the terminal may take in several reads, hides
    // the cursor so that it does not wander over the screen.
    if (rows_sent > 1 && out.size() - base > Long_Output) {
        out.insert(base, "\x1b[?25l");
        out += "\x1b[?25h";
    }
    int hr = std::min(want.hw_row, term_rows - 1), hc = std::min(want.hw_col, term_cols - 1);
    move_to(hr, hc);
    write_out();
}

// ---- the operations --------------------------------------------------------------------

static void px_move_cursor(int row, int col) { grid_move_cursor(&want, row, col); }

static void px_open_cell() {
    int r = want.hw_row, c = want.hw_col;
    if (is_open && want.cols == term_cols) commit_scrolls();
    std::string op = times(cap_one("ich1", "\x1b[@"), "ich", "\x1b[%d@", 1);
    if (is_open && want.cols == term_cols && row_is_plain(r) && !op.empty()) {
        move_to(r, c);
        out += op;
        for (int k = shown.cols - 1; k > c; k--) shown.at(r, k) = shown.at(r, k - 1);
        shown.at(r, c).ch = UNKNOWN_CELL;
    }
    grid_open_cell(&want);
}

static void px_delete_cell() {
    int r = want.hw_row, c = want.hw_col;
    if (is_open && want.cols == term_cols) commit_scrolls();
    std::string op = times(cap_one("dch1", "\x1b[P"), "dch", "\x1b[%dP", 1);
    if (is_open && want.cols == term_cols && row_is_plain(r) && !op.empty()) {
        move_to(r, c);
        out += op;
        for (int k = c; k < shown.cols - 1; k++) shown.at(r, k) = shown.at(r, k + 1);
        shown.at(r, shown.cols - 1).ch = UNKNOWN_CELL;
    }
    grid_delete_cell(&want);
}

static void px_close_cell() {}
static void px_clear_to_eol() { grid_clear_to_eol(&want); }
static void px_blank_row() { grid_blank_row(&want); }
static void px_normal_color() { select_color(0); }

// The region's rows move on the terminal too, when the flush finds that
// cheaper than sending them again.
static void px_scroll(int n, bool up) {
    int top = std::max(region_top, 0);
    int bottom = std::min(region_bottom, want.rows - 1);
    grid_scroll(&want, n, up);
    // A region of one row, or one scrolled whole, is only new cells.
    if (!is_open || n <= 0 || top >= bottom || n > bottom - top || bottom >= term_rows || want.cols != term_cols) return;
    pending_scrolls.push_back({top, bottom, std::min(n, bottom - top + 1), up, current_attr});
}

static void px_scroll_up(int n) { px_scroll(n, true); }
static void px_scroll_down(int n) { px_scroll(n, false); }

static void px_clear_screen() {
    grid_clear_screen(&want);
    if (!is_open) return;
    pending_scrolls.clear();
    GridCell blank = erased_cell(current_attr);
    if (std::all_of(shown.cells.begin(), shown.cells.end(), [&](const GridCell& c) { return same_look(c, blank); }))
        return; // already blank
    put_attr(current_attr, false);
    out += ctl.clear;
    term_row = term_col = 0;
    std::fill(shown.cells.begin(), shown.cells.end(), erased_cell(term_attr));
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
    if (is_open) commit_scrolls();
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
    load_motions(); // the keyboard has set the terminal's modes by now
    Normal_Attr = {COLOR_DEFAULT, COLOR_DEFAULT}; // the terminal's own colours play light grey on black
    open_console_common(nullptr);
    grid_init(&want, SCREEN_WIDTH, SCREEN_HEIGHT, Normal_Attr);
    grid_init(&shown, SCREEN_WIDTH, SCREEN_HEIGHT, Normal_Attr);
    forget_shown();
    pending_scrolls.clear(); // rows of the old size
    std::string setup = ctl.enter_screen;
    std::string restore = std::string("\x1b[0m") + ctl.cursor_normal + ctl.leave_screen;
    set_setup_text(RESTORE_CONSOLE, setup.c_str());
    set_restore_text(RESTORE_CONSOLE, restore.c_str());
    if (!leave_pending) out += setup; // else still on the alternate screen
    leave_pending = false;
    is_open = true;
    px_clear_screen();
    px_flush();
}

// The alternate screen is left only when the keyboard is given back too
// (exit, suspension): a close followed by an open, as a change of size does,
// stays on it and does not flicker.
static void px_close_console() {
    grid_close_console(&want);
    if (!is_open) return;
    px_flush();
    out += "\x1b[0m";
    out += ctl.cursor_normal;
    write_out();
    is_open = false;
    leave_pending = true;
}

void console_leave_screen() {
    if (!leave_pending) return;
    leave_pending = false;
    term_write(ctl.leave_screen, strlen(ctl.leave_screen));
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

const Grid& terminal_wanted_picture() { return want; }

} // namespace mox
