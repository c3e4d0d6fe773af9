// The terminal console on a pseudo-terminal: what goes out for row writes,
// cell insertion, scrolling, colours and characters, and that unchanged cells
// are not sent again.
#include "platform/console_state.h"
#include "platform/posix/terminal.h"
#include "vt_screen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace mox {
namespace {

// Each test drives posix_console on the slave side of a 10 by 5 pseudo-terminal, using the
// xterm-256color description, and reads what it sends from the master side.
class TerminalTest : public ::testing::Test {
protected:
    int master = -1, slave = -1;

    void SetUp() override {
        ASSERT_TRUE(open_test_pty(10, 5, &master, &slave));
        Tty_Fd = slave;
        use_terminal_description("xterm-256color", slave);
        SCREEN_WIDTH = 10;
        SCREEN_HEIGHT = 5;
        // reset_console_state runs after SCREEN_WIDTH and SCREEN_HEIGHT are set, here as in resize
        // and TearDown.
        reset_console_state();
        console_ops = &posix_console;
    }
    void TearDown() override {
        // The console is closed and the screen left before the descriptors close. Then the
        // globals, COLORTERM and the C locale go back to what other tests expect.
        console_ops->close_console();
        console_leave_screen();
        Tty_Fd = -1;
        close(master);
        close(slave);
        console_ops = &headless_console;
        unsetenv("COLORTERM");
        setlocale(LC_CTYPE, "C");
        SCREEN_WIDTH = 80;
        SCREEN_HEIGHT = 25;
        reset_console_state();
    }
    void open() {
        console_ops->prepare_console();
        console_ops->open_console();
        // Draining throws away the opening output, so later checks see only what their own calls
        // send.
        drain();
    }
    std::string drain() { return drain_pty(master); }
    // One cell per code point, unlike the byte-per-cell row() of the memory console tests.
    static void row(int r, const std::u32string& text, uint16_t color = 0) {
        std::vector<Cell> cells;
        for (char32_t c : text) cells.push_back({static_cast<uint32_t>(c), 0, color});
        console_ops->write_row(cells.data(), nullptr, static_cast<int>(cells.size()), r);
    }
    std::string flushed() {
        // Output is only read after flush, so every check sees one flush's bytes.
        console_ops->flush();
        return drain();
    }
    // A terminal of another size (before open).
    void resize(int cols, int rows) {
        // winsize takes rows before columns. TIOCSWINSZ on the master sets the size the slave side
        // reports.
        struct winsize ws = {static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ioctl(master, TIOCSWINSZ, &ws);
        SCREEN_WIDTH = cols;
        SCREEN_HEIGHT = rows;
        reset_console_state();
    }
};

// The cells of the console's picture that the model of the terminal does not
// show, as "row,col: model/wanted" (empty when they agree), and the cursor.
std::string differences(VtScreen& vt) {
    // Compares the console's wanted picture with the terminal model cell by cell; colours are not
    // compared here.
    const Grid& g = terminal_wanted_picture();
    std::string d;
    for (int r = 0; r < vt.rows; r++)
        for (int c = 0; c < vt.cols; c++) {
            // Cells are stored row-major: row r, column c is at r * cols + c.
            GridCell w = g.cells[static_cast<size_t>(r * g.cols + c)];
            const VtCell& v = vt.at(r, c);
            // A wide character cut from its right half shows as "?", the half alone as a blank.
            bool halved = c + 1 >= g.cols || g.cells[static_cast<size_t>(r * g.cols + c + 1)].ch != 0;
            if (w.ch >= 0x1100 && halved) w.ch = '?';
            // A zero cell is a right half only after a double-width character; otherwise the model
            // shows it as a blank.
            if (w.ch == 0 && (c == 0 || wcwidth(static_cast<wchar_t>(g.cells[static_cast<size_t>(r * g.cols + c - 1)].ch)) != 2))
                w.ch = ' ';
            if (v.ch != w.ch || v.comb != w.comb) {
                std::string wanted;
                // Each wanted character is cast to char, so the message is readable only for ASCII
                // rows.
                for (int x = 0; x < g.cols; x++) wanted += static_cast<char>(g.cells[static_cast<size_t>(r * g.cols + x)].ch);
                d += std::to_string(r) + "," + std::to_string(c) + ": [" + vt.text(r) + "] wanted [" + wanted + "] ";
            }
        }
    // The model's cursor must also end where the console wants the hardware cursor.
    if (vt.row != g.hw_row || vt.col != g.hw_col)
        d += "cursor " + std::to_string(vt.row) + "," + std::to_string(vt.col) + " wanted " + std::to_string(g.hw_row) + "," + std::to_string(g.hw_col);
    return d;
}

TEST_F(TerminalTest, OnlyChangedCellsAreSent) {
    console_ops->prepare_console();
    console_ops->open_console();
    // Opening switches to the alternate screen.
    EXPECT_NE(drain().find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
    row(1, U"hello");
    std::string first = flushed();
    EXPECT_NE(first.find("hello"), std::string::npos);
    row(1, U"hello");
    std::string again = flushed();
    // Writing the same row again sends none of its text.
    EXPECT_EQ(again.find("hello"), std::string::npos) << again;
    row(1, U"hellx");
    std::string one = flushed();
    EXPECT_NE(one.find('x'), std::string::npos);
    // Only the changed last cell goes out, not the four unchanged ones before it.
    EXPECT_EQ(one.find("hell"), std::string::npos) << one;
    console_ops->close_console();
    console_ops->open_console(); // closed and opened again: still on the alternate screen
    std::string s = drain();
    // Reopening after close must neither leave the alternate screen nor enter it again.
    EXPECT_EQ(s.find("\x1b[?1049l"), std::string::npos) << s;
    EXPECT_EQ(s.find("\x1b[?1049h"), std::string::npos) << s;
    console_ops->close_console();
    console_leave_screen(); // the keyboard gives the terminal back
    EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos) << "the alternate screen left";
}

TEST_F(TerminalTest, OpeningACellAndScrollingMoveTheTerminalsCells) {
    open();
    row(0, U"abcdefghij");
    row(1, U"klmnopqrst");
    row(2, U"uvwxyz");
    flushed();
    console_ops->move_cursor(0, 2);
    console_ops->open_cell();
    console_ops->write_char('Z');
    std::string s = flushed();
    EXPECT_NE(s.find('Z'), std::string::npos);
    EXPECT_EQ(s.find("cdefghi"), std::string::npos) << "the rest of the row moves on the terminal: " << s;
    // '@' is the final byte of the insert-character sequence, which moves the terminal's own cells
    // rather than resending them.
    EXPECT_NE(s.find("@"), std::string::npos) << "by inserting a cell: " << s;

    console_ops->set_region(1, 2);
    console_ops->scroll_up(1);
    console_ops->reset_region();
    s = flushed();
    // ESC [2;3r sets the 1-based scroll region for region rows 1 to 2; ESC [M deletes a line.
    // Either way the terminal moves the text itself.
    EXPECT_TRUE(s.find("\x1b[2;3r") != std::string::npos || s.find("\x1b[M") != std::string::npos)
        << "a scroll region, or deleted and inserted lines: " << s;
    EXPECT_EQ(s.find("uvwxyz"), std::string::npos) << "the moved row is not sent again: " << s;
}

TEST_F(TerminalTest, ColoursAndCharacters) {
    // COLORTERM set to truecolor lets colours go out as 24-bit values.
    setenv("COLORTERM", "truecolor", 1);
    open();
    console_ops->define_color(3, "x", "color196", "#102030");
    console_ops->define_color(4, "x", "yellow", "blue");
    console_ops->define_color(5, "x", "green", "default");
    // A character needing three UTF-8 bytes, then byte 0x9b and byte 1, which must not go out raw.
    row(0, U"\u20ac\x9b\x01", 3);
    row(1, U"y", 4);
    row(2, U"g", 5);
    std::string s = flushed();
    EXPECT_NE(s.find("\x1b[0;32mg"), std::string::npos) << "green on the terminal's background: " << s;
    EXPECT_NE(s.find("38;5;196"), std::string::npos) << s;
    // #102030 is sent as its decimal channels: 0x10 16, 0x20 32, 0x30 48.
    EXPECT_NE(s.find("48;2;16;32;48"), std::string::npos) << s;
    // 93 and 44 are the foreground and background codes for the yellow on blue defined above.
    EXPECT_NE(s.find("93;44m"), std::string::npos) << "yellow on blue as ANSI colours: " << s;
    EXPECT_NE(s.find("\xe2\x82\xac??"), std::string::npos) << "UTF-8, and controls never raw: " << s;
    EXPECT_EQ(s.find('\x9b'), std::string::npos);
    EXPECT_EQ(s.find('\x01'), std::string::npos);

    unsetenv("COLORTERM");
    // prepare_console reads COLORTERM again, so from here 24-bit colours are replaced by
    // 256-colour indexes.
    console_ops->prepare_console(); // without 24-bit colour: the nearest of the 256
    // Changing row 0's cell forces colour 3 to be sent again under the new setting.
    row(0, U"a", 3);
    s = flushed();
    EXPECT_EQ(s.find("48;2;"), std::string::npos) << s;
    EXPECT_NE(s.find("48;5;"), std::string::npos) << s;
}

// What goes out for one typed character: the character, nothing else (the
// cursor is already there and the colours are the same as the last cells').
TEST_F(TerminalTest, ATypedCharacterSendsOnlyItself) {
    open();
    console_ops->define_color(5, "x", "yellow", "blue");
    row(0, U"ab", 5);
    console_ops->move_cursor(0, 2);
    std::string s = flushed();
    EXPECT_NE(s.find("93;44mab"), std::string::npos) << s;
    row(0, U"abc", 5);
    console_ops->move_cursor(0, 3);
    // The cursor already stands after "ab" in the same colours, so only the new character is sent.
    EXPECT_EQ(flushed(), "c");
    // A blank typed after them: the cursor moves over it, no colour is sent.
    row(0, U"abc ", 5);
    console_ops->move_cursor(0, 4);
    s = flushed();
    // At most three bytes and no 'm', so no colour sequence is sent.
    EXPECT_LE(s.size(), 3u) << s;
    EXPECT_EQ(s.find('m'), std::string::npos) << s;
}

// Random drawing, scrolling, cell insertion and deletion on terminals with
// different abilities: after every flush the model of the terminal shows the
// console's picture, and it equals a terminal that was sent the picture whole.
TEST_F(TerminalTest, RandomDrawingShowsWhatAFreshRepaintShows) {
    // The null entry runs with no description loaded.
    const char* terms[] = {"xterm-256color", "screen", "vt100", nullptr};
    // 22 characters; pick(22) never reaches the terminating zero. The four spaces make blanks more
    // likely.
    const char32_t alphabet[] = U"    abcdefghij(){};=+-";
    for (const char* term : terms) {
        for (unsigned seed = 1; seed <= 20; seed++) {
            SCOPED_TRACE(std::string(term ? term : "(no description)") + " seed " + std::to_string(seed));
            const int cols = 24, rows = 8;
            // resize runs for each seed, so every run starts from fresh console state at 24 by 8.
            resize(cols, rows);
            use_terminal_description(term, slave);
            // Fixed seeds make a failing run repeatable; SCOPED_TRACE names the terminal and seed.
            std::mt19937 rnd(seed);
            auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
            console_ops->prepare_console();
            console_ops->define_color(5, "x", "yellow", "blue");
            console_ops->define_color(6, "x", "brightred", "black");
            VtScreen vt(cols, rows);
            console_ops->open_console();
            // The model starts from the opening output, so it tracks exactly what the terminal was
            // sent.
            vt.feed(drain());
            // The test's own copy of each row, used to build the next write. Scrolls and cell
            // edits do not update it, so a rewrite may differ widely from what is shown.
            std::vector<std::vector<Cell>> text(rows, std::vector<Cell>(cols, Cell{' ', 0, 0}));
            for (int step = 0; step < 300; step++) {
                int what = pick(100), r = pick(rows);
                std::vector<Cell>& t = text[static_cast<size_t>(r)];
                if (what < 35) { // a row drawn again: changed a little or new
                    // Colour 0 is listed three times, so half the rows use it.
                    uint16_t color = static_cast<uint16_t>((const int[]){0, 0, 0, 2, 5, 6}[pick(6)]);
                    if (pick(3)) {
                        // at stays below cols - 1. After an insert, resize cuts the row back to
                        // cols; after an erase, it pads with a blank.
                        int at = pick(cols - 1);
                        if (pick(2)) t.insert(t.begin() + at, Cell{alphabet[pick(22)], 0, color});
                        else t.erase(t.begin() + at);
                        t.resize(static_cast<size_t>(cols), Cell{' ', 0, 0});
                    } else {
                        // indent is 0, 4 or 8. Cells from indent up to len - 1 get characters and
                        // the rest are blank, so when len <= indent the whole row is blank.
                        int indent = pick(3) * 4, len = pick(cols);
                        for (int c = 0; c < cols; c++)
                            t[static_cast<size_t>(c)] = Cell{c >= indent && c < len ? alphabet[pick(22)] : U' ', 0, color};
                    }
                    if (pick(8) == 0 && cols > 4) { // a wide character, or one with a mark
                        // at stays below cols - 2, so the wide character and its zero right half
                        // both fit in the row.
                        int at = pick(cols - 2);
                        if (pick(2)) {
                            t[static_cast<size_t>(at)] = Cell{0x4E2D, 0, color};
                            t[static_cast<size_t>(at + 1)] = Cell{0, 0, color};
                        } else {
                            // 'e' with a combining mark held in the cell's second field.
                            t[static_cast<size_t>(at)] = Cell{'e', 0x301, color};
                        }
                    }
                    console_ops->write_row(t.data(), nullptr, cols, r);
                } else if (what < 45) { // a region scroll
                    // bottom ranges from top to rows - 1, so a one-row region is possible.
                    int top = pick(rows), bottom = top + pick(rows - top);
                    console_ops->set_region(top, bottom);
                    // The cursor is placed at region row 0 before scrolling.
                    console_ops->move_cursor(0, 0);
                    if (pick(2)) console_ops->scroll_up(1 + pick(3));
                    else console_ops->scroll_down(1 + pick(3));
                    console_ops->reset_region();
                } else if (what < 55) { // typed into a row
                    console_ops->move_cursor(r, pick(cols));
                    console_ops->open_cell();
                    console_ops->write_char('a' + pick(26));
                } else if (what < 60) {
                    console_ops->move_cursor(r, pick(cols));
                    console_ops->delete_cell();
                } else if (what < 65) {
                    console_ops->move_cursor(r, pick(cols));
                    console_ops->clear_to_eol();
                } else if (what < 68) {
                    console_ops->move_cursor(r, 0);
                    console_ops->blank_row();
                } else if (what < 70) {
                    console_ops->clear_screen();
                } else if (what < 75) {
                    console_ops->move_cursor(r, pick(cols));
                } else {
                    // Checks come only after this flush, so they see the effect of every step
                    // before it.
                    console_ops->move_cursor(r, pick(cols));
                    std::string sent = flushed();
                    vt.feed(sent);
                    // Any sequence the model could not interpret fails the run.
                    ASSERT_EQ(vt.unknown, "");
                    ASSERT_EQ(differences(vt), "") << "step " << step << " " << testing::PrintToString(sent);
                    // The same picture sent whole to a fresh terminal.
                    Term_Repaint = 1;
                    std::string whole = flushed();
                    VtScreen fresh(cols, rows);
                    fresh.feed(whole);
                    for (int y = 0; y < rows; y++)
                        for (int x = 0; x < cols; x++)
                            ASSERT_TRUE(vt.at(y, x).looks_like(fresh.at(y, x)))
                                << "step " << step << " at " << y << "," << x << "\n" << vt.text(y) << "\n" << fresh.text(y);
                    // The real terminal also received the repaint, so the model takes it too to
                    // stay in step.
                    vt.feed(whole);
                }
            }
            console_ops->close_console();
            // Each seed leaves the alternate screen and drains, so the next seed opens on a clean
            // slate.
            console_leave_screen();
            drain();
        }
    }
}

} // namespace
} // namespace mox
