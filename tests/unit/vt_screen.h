// tests/unit/vt_screen.h -- a small model of an xterm-like terminal: it takes
// the bytes the terminal console writes and keeps the picture they make
// (characters, colours, cursor), so that a test compares what a terminal
// would show with what the console meant it to show.
#pragma once
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace mox {

// One screen cell: a character, an optional combining mark, and the colours and attributes of the
// pen when it was written.
struct VtCell {
    uint32_t ch = ' ';   // 0: right half of the wide character on its left
    uint32_t comb = 0;   // a combining mark drawn with ch
    int fg = -1, bg = -1; // -1 the terminal's own colour; else palette n or 0x1000000 | rgb
    bool bold = false, inverse = false;
    // Blanks show only their background.
    bool looks_like(const VtCell& o) const {
        if (ch != o.ch || comb != o.comb) return false;
        // A plain blank shows only its background, so a space written in bold red on background 4
        // matches an erased cell whose background is 4.
        if (ch == ' ' && !comb && !inverse && !o.inverse) return bg == o.bg;
        return fg == o.fg && bg == o.bg && bold == o.bold && inverse == o.inverse;
    }
};

// Bytes go through feed, then byte, which either runs the escape parser (csi, and sgr for colours)
// or decodes UTF-8 and hands whole characters to print. The cursor, the scroll region and the pen
// are shared by all of these.
struct VtScreen {
    int rows, cols;
    std::vector<VtCell> cells;
    int row = 0, col = 0;
    bool wrap_pending = false; // the last column was written; the next character wraps
    int top = 0, bottom;       // scroll region
    VtCell pen;                // colours of what is written and erased
    int bells = 0;
    std::string unknown;       // sequences this model does not know (a test expects none)

    // The width comes first, then the height. Every cell starts as a default blank, and the scroll
    // region starts as the whole screen.
    VtScreen(int c, int r) : rows(r), cols(c), cells(static_cast<size_t>(r * c)), bottom(r - 1) {}

    // Cells are stored row by row: with 80 columns, cell (1, 2) is at index 82.
    VtCell& at(int r, int c) { return cells[static_cast<size_t>(r * cols + c)]; }
    std::string text(int r) {
        std::string s;
        for (int c = 0; c < cols; c++) {
            uint32_t ch = at(r, c).ch;
            // A right half (ch 0) adds nothing, so a wide character counts as one '#'. Combining
            // marks do not appear in the text.
            if (ch) s += ch < 128 ? static_cast<char>(ch) : '#';
        }
        return s;
    }

    void feed(const std::string& bytes) {
        for (unsigned char b : bytes) byte(b);
    }

private:
    // The parser state is kept between feed calls, so a sequence split over two writes is still
    // read as one.
    enum { NORMAL, ESC, CSI, CHARSET } state = NORMAL;
    std::string params;
    uint32_t cp = 0;
    // This counts the UTF-8 continuation bytes still expected, while cp collects their bits.
    int utf8_left = 0;

    // Erased cells take only the current background colour and no other attribute.
    VtCell blank() const {
        VtCell b;
        b.bg = pen.bg;
        return b;
    }
    void clamp() {
        row = std::clamp(row, 0, rows - 1);
        col = std::clamp(col, 0, cols - 1);
        // Any explicit cursor move cancels a pending wrap.
        wrap_pending = false;
    }
    // The region from t to b moves one row at a time, n times. Scrolling up with t=0 and b=2
    // copies row 1 to row 0 and row 2 to row 1, then blanks row 2.
    void scroll(int t, int b, int n, bool up) {
        for (int i = 0; i < n; i++) {
            if (up) {
                for (int r = t; r < b; r++)
                    for (int c = 0; c < cols; c++) at(r, c) = at(r + 1, c);
                for (int c = 0; c < cols; c++) at(b, c) = blank();
            } else {
                for (int r = b; r > t; r--)
                    for (int c = 0; c < cols; c++) at(r, c) = at(r - 1, c);
                for (int c = 0; c < cols; c++) at(t, c) = blank();
            }
        }
    }
    void line_feed() {
        // Only the bottom row of the region scrolls. Below the region, the cursor moves down to
        // the last screen row and then stays there.
        if (row == bottom) scroll(top, bottom, 1, true);
        else if (row < rows - 1) row++;
        wrap_pending = false;
    }
    // Writing over one half of a wide character blanks the other half.
    void split_wide(int c) {
        // If c holds a right half, its left half is blanked. If the cell after c holds a right
        // half, the wide character at c is being overwritten, so that right half is blanked.
        if (at(row, c).ch == 0 && c > 0) at(row, c - 1).ch = ' ';
        if (c + 1 < cols && at(row, c + 1).ch == 0) at(row, c + 1).ch = ' ';
    }
    void print(uint32_t ch) {
        // wcwidth depends on the LC_CTYPE locale, which is why open_test_pty selects C.UTF-8. A
        // negative width, meaning not printable, becomes 1 below.
        int w = ch < 127 ? 1 : wcwidth(static_cast<wchar_t>(ch));
        if (w == 0 && ch >= 0x300) { // a combining mark joins the cell before
            // While a wrap is pending, the cursor still stands on the last written cell, so the
            // mark joins that cell. Otherwise it joins the cell to the left of the cursor.
            int c = wrap_pending ? col : col - 1;
            if (c >= 0) {
                // A mark that lands on a right half moves to the left half, where the character is
                // kept.
                if (at(row, c).ch == 0 && c > 0) c--;
                at(row, c).comb = ch;
            }
            return;
        }
        if (w < 1) w = 1;
        // A wide character does not fit in the last column, so it wraps first and leaves that
        // column as it was.
        if (wrap_pending || (w == 2 && col == cols - 1)) {
            col = 0;
            line_feed();
        }
        split_wide(col);
        VtCell cell = pen;
        cell.ch = ch;
        cell.comb = 0;
        at(row, col) = cell;
        if (w == 2) {
            split_wide(col + 1);
            cell.ch = 0;
            at(row, col + 1) = cell;
        }
        col += w;
        // With 80 columns, writing at column 79 leaves col at 79 and sets wrap_pending, so the
        // next character goes to the next line.
        if (col >= cols) {
            col = cols - 1;
            wrap_pending = true;
        }
    }
    int param(size_t i, int def) {
        std::vector<int> v = numbers();
        // A missing or zero parameter takes the default, so both "CSI A" and "CSI 0A" move up one
        // row.
        return i < v.size() && v[i] > 0 ? v[i] : def;
    }
    std::vector<int> numbers() {
        std::vector<int> v;
        std::string p = params;
        if (!p.empty() && (p[0] == '?' || p[0] == '>')) p.erase(0, 1);
        // -1 marks an empty field: ";5" gives {-1, 5}, and an empty parameter string gives {-1}.
        int n = -1;
        for (char c : p) {
            if (c >= '0' && c <= '9') n = (n < 0 ? 0 : n * 10) + (c - '0');
            else if (c == ';') {
                v.push_back(n);
                n = -1;
            }
        }
        v.push_back(n);
        return v;
    }
    void sgr() {
        std::vector<int> v = numbers();
        for (size_t i = 0; i < v.size(); i++) {
            // An empty field counts as 0, so a bare "CSI m" resets the pen.
            int n = v[i] < 0 ? 0 : v[i];
            if (n == 0) pen = VtCell{};
            else if (n == 1) pen.bold = true;
            else if (n == 7) pen.inverse = true;
            else if (n == 22) pen.bold = false;
            else if (n == 27) pen.inverse = false;
            else if (n >= 30 && n <= 37) pen.fg = n - 30;
            else if (n == 39) pen.fg = -1;
            else if (n >= 40 && n <= 47) pen.bg = n - 40;
            else if (n == 49) pen.bg = -1;
            else if (n >= 90 && n <= 97) pen.fg = n - 90 + 8;
            else if (n >= 100 && n <= 107) pen.bg = n - 100 + 8;
            else if ((n == 38 || n == 48) && i + 1 < v.size()) {
                // If neither the 5 form nor the 2 form fits, the colour becomes -1 (the terminal's
                // own) and no parameters are skipped.
                int c = -1;
                if (v[i + 1] == 5 && i + 2 < v.size()) {
                    c = v[i + 2];
                    i += 2;
                } else if (v[i + 1] == 2 && i + 4 < v.size()) {
                    // "38;2;255;0;0" sets fg to 0x1FF0000.
                    c = 0x1000000 | (v[i + 2] << 16) | (v[i + 3] << 8) | v[i + 4];
                    i += 4;
                }
                (n == 38 ? pen.fg : pen.bg) = c;
            } else {
                unknown += "SGR" + std::to_string(n) + " ";
            }
        }
    }
    void csi(char f) {
        bool priv = !params.empty() && (params[0] == '?' || params[0] == '>');
        int n = param(0, 1);
        switch (f) {
        // These sequences change nothing here and do not clamp the cursor.
        case 'h': case 'l': case 't': case 'n': case 'c': return; // modes and reports
        case 'm': sgr(); return;
        case '@': case 'P': {
            // n is limited to the cells from the cursor to the end of the line.
            n = std::min(n, cols - col);
            if (f == '@') {
                // Copying runs from the right end leftward, so no cell is overwritten before it
                // has been moved.
                for (int c = cols - 1; c >= col + n; c--) at(row, c) = at(row, c - n);
                for (int c = col; c < col + n; c++) at(row, c) = blank();
            } else {
                for (int c = col; c < cols - n; c++) at(row, c) = at(row, c + n);
                for (int c = cols - n; c < cols; c++) at(row, c) = blank();
            }
            wrap_pending = false;
            return;
        }
        // At or below the top of the region, cursor-up stops at top; above the region it stops at
        // row 0.
        case 'A': row = row >= top ? std::max(row - n, top) : std::max(row - n, 0); break;
        case 'B': row = row <= bottom ? std::min(row + n, bottom) : std::min(row + n, rows - 1); break;
        case 'C': col += n; break;
        case 'D': col -= n; break;
        case 'G': col = n - 1; break;
        case 'd': row = n - 1; break;
        // The row and column are 1-based and absolute: "CSI 3;5H" puts the cursor at row 2, column
        // 4.
        case 'H': case 'f': row = param(0, 1) - 1; col = param(1, 1) - 1; break;
        case 'J': {
            // Mode 2 clears the whole screen; mode 0 clears from the cursor to the end.
            int mode = param(0, 0);
            for (int r = 0; r < rows; r++)
                for (int c = 0; c < cols; c++)
                    if (mode == 2 || r > row || (r == row && c >= col)) at(r, c) = blank();
            return;
        }
        case 'K': {
            int mode = param(0, 0);
            for (int c = 0; c < cols; c++)
                if (mode == 2 || (mode == 0 && c >= col) || (mode == 1 && c <= col)) at(row, c) = blank();
            return;
        }
        case 'X':
            // This erases n cells from the cursor without moving it, stopping at the end of the
            // line.
            for (int c = col; c < col + n && c < cols; c++) at(row, c) = blank();
            return;
        case 'L': case 'M':
            // Insert (L) and delete (M) of lines act only when the cursor is inside the region.
            // The count is capped at the rows from the cursor to the bottom, and delete scrolls
            // up.
            if (row >= top && row <= bottom) scroll(row, bottom, std::min(n, bottom - row + 1), f == 'M');
            col = 0;
            break;
        case 'S': case 'T': scroll(top, bottom, std::min(n, bottom - top + 1), f == 'S'); return;
        case 'r':
            // A private "CSI ? ... r" leaves the region and the cursor as they are.
            if (priv) return;
            top = param(0, 1) - 1;
            bottom = param(1, rows) - 1;
            // Setting the region sends the cursor home.
            row = col = 0;
            break;
        // For example, "CSI 5Z" is recorded as "CSI 5Z ", so a test can see what was not
        // understood.
        default: unknown += std::string("CSI ") + params + f + " "; return;
        }
        clamp();
    }
    void byte(unsigned char b) {
        switch (state) {
        case ESC:
            state = NORMAL;
            if (b == '[') {
                state = CSI;
                params.clear();
            } else if (b == 'M') {
                // This is a reverse line feed: at the top of the region the region scrolls down;
                // elsewhere the cursor moves up, stopping at row 0.
                if (row == top) scroll(top, bottom, 1, false);
                else if (row > 0) row--;
                wrap_pending = false;
            } else if (b == 'E') {
                col = 0;
                line_feed();
            } else if (b == '(' || b == ')') {
                state = CHARSET;
            } else if (b != '7' && b != '8' && b != '=' && b != '>') {
                unknown += std::string("ESC ") + static_cast<char>(b) + " ";
            }
            return;
        // The byte that names the character set is consumed and ignored.
        case CHARSET: state = NORMAL; return;
        case CSI:
            // Digits, ';', '?' and '>' are collected as parameters. Any other byte ends the
            // sequence and picks its action.
            if ((b >= '0' && b <= '9') || b == ';' || b == '?' || b == '>') {
                params += static_cast<char>(b);
                return;
            }
            state = NORMAL;
            csi(static_cast<char>(b));
            return;
        case NORMAL: break;
        }
        if (utf8_left > 0 && (b & 0xC0) == 0x80) {
            // For "é" (C3 A9), the lead byte leaves cp at 3, and the continuation makes (3 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (b & 0x3F);
            if (--utf8_left == 0) print(cp);
            return;
        }
        // A byte that is not a continuation abandons any incomplete UTF-8 sequence.
        utf8_left = 0;
        switch (b) {
        case 0x1b: state = ESC; return;
        case '\r': col = 0; wrap_pending = false; return;
        case '\n': line_feed(); return;
        case '\b': if (col > 0) col--; wrap_pending = false; return;
        // Tab stops fall every 8 columns (column 3 goes to 8), capped at the last column.
        case '\t': col = std::min((col / 8 + 1) * 8, cols - 1); wrap_pending = false; return;
        case 7: bells++; return;
        case 0x0e: case 0x0f: return;
        }
        // A lead byte keeps its payload bits in cp and sets how many continuation bytes must
        // follow.
        if (b >= 0xF0) { cp = b & 0x07; utf8_left = 3; }
        else if (b >= 0xE0) { cp = b & 0x0F; utf8_left = 2; }
        else if (b >= 0xC0) { cp = b & 0x1F; utf8_left = 1; }
        else if (b >= 0x20) print(b); // and the eight-bit set outside UTF-8
        else unknown += "C0 " + std::to_string(b) + " ";
    }
};

// A pseudo-terminal of cols x rows in raw mode whose master end reads
// without waiting, in a UTF-8 locale; false when none can be had.
inline bool open_test_pty(int cols, int rows, int* master, int* slave) {
    // winsize lists rows before columns.
    struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    if (openpty(master, slave, nullptr, nullptr, &ws) != 0) return false;
    struct termios t;
    tcgetattr(*slave, &t);
    // Raw mode turns off output processing, so the bytes read from the master are the bytes the
    // console wrote, with no "\n" turned into "\r\n".
    cfmakeraw(&t);
    tcsetattr(*slave, TCSANOW, &t);
    // Non-blocking reads let drain_pty stop as soon as nothing is left, instead of waiting.
    fcntl(*master, F_SETFL, O_NONBLOCK);
    setlocale(LC_CTYPE, "C.UTF-8");
    return true;
}

// Everything written to the terminal so far.
inline std::string drain_pty(int master) {
    std::string s;
    char b[4096];
    for (;;) {
        ssize_t n = read(master, b, sizeof b);
        // With nothing pending, a non-blocking read returns -1, which ends the loop just as end of
        // file does.
        if (n <= 0) break;
        s.append(b, static_cast<size_t>(n));
    }
    return s;
}

} // namespace mox
