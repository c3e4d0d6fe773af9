// The terminal console on a pseudo-terminal: what goes out for row writes,
// cell insertion, scrolling, colours and characters, and that unchanged cells
// are not sent again.
#include "platform/console_state.h"
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace mox {
namespace {

class TerminalTest : public ::testing::Test {
protected:
    int master = -1, slave = -1;

    void SetUp() override {
        struct winsize ws = {5, 10, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        struct termios t;
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        fcntl(master, F_SETFL, O_NONBLOCK);
        setlocale(LC_CTYPE, "C.UTF-8");
        Tty_Fd = slave;
        use_terminal_description("xterm-256color", slave);
        SCREEN_WIDTH = 10;
        SCREEN_HEIGHT = 5;
        reset_console_state();
        console_ops = &posix_console;
    }
    void TearDown() override {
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
        drain();
    }
    std::string drain() {
        std::string s;
        char b[4096];
        for (;;) {
            ssize_t n = read(master, b, sizeof b);
            if (n <= 0) break;
            s.append(b, static_cast<size_t>(n));
        }
        return s;
    }
    static void row(int r, const std::u32string& text, uint16_t color = 0) {
        std::vector<Cell> cells;
        for (char32_t c : text) cells.push_back({static_cast<uint32_t>(c), 0, color});
        console_ops->write_row(cells.data(), nullptr, static_cast<int>(cells.size()), r);
    }
    std::string flushed() {
        console_ops->flush();
        return drain();
    }
};

TEST_F(TerminalTest, OnlyChangedCellsAreSent) {
    console_ops->prepare_console();
    console_ops->open_console();
    EXPECT_NE(drain().find("\x1b[?1049h"), std::string::npos) << "the alternate screen";
    row(1, U"hello");
    std::string first = flushed();
    EXPECT_NE(first.find("hello"), std::string::npos);
    row(1, U"hello");
    std::string again = flushed();
    EXPECT_EQ(again.find("hello"), std::string::npos) << again;
    row(1, U"hellx");
    std::string one = flushed();
    EXPECT_NE(one.find('x'), std::string::npos);
    EXPECT_EQ(one.find("hell"), std::string::npos) << one;
    console_ops->close_console();
    console_ops->open_console(); // closed and opened again: still on the alternate screen
    std::string s = drain();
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
    EXPECT_NE(s.find("@"), std::string::npos) << "by inserting a cell: " << s;

    console_ops->set_region(1, 2);
    console_ops->scroll_up(1);
    console_ops->reset_region();
    s = flushed();
    EXPECT_NE(s.find("\x1b[2;3r"), std::string::npos) << "the scroll region: " << s;
    EXPECT_EQ(s.find("uvwxyz"), std::string::npos) << "the moved row is not sent again: " << s;
}

TEST_F(TerminalTest, ColoursAndCharacters) {
    setenv("COLORTERM", "truecolor", 1);
    open();
    console_ops->define_color(3, "x", "color196", "#102030");
    console_ops->define_color(4, "x", "yellow", "blue");
    console_ops->define_color(5, "x", "green", "default");
    row(0, U"\u20ac\x9b\x01", 3);
    row(1, U"y", 4);
    row(2, U"g", 5);
    std::string s = flushed();
    EXPECT_NE(s.find("\x1b[0;32mg"), std::string::npos) << "green on the terminal's background: " << s;
    EXPECT_NE(s.find("38;5;196"), std::string::npos) << s;
    EXPECT_NE(s.find("48;2;16;32;48"), std::string::npos) << s;
    EXPECT_NE(s.find("\x1b[0;93;44m"), std::string::npos) << "yellow on blue as ANSI colours: " << s;
    EXPECT_NE(s.find("\xe2\x82\xac??"), std::string::npos) << "UTF-8, and controls never raw: " << s;
    EXPECT_EQ(s.find('\x9b'), std::string::npos);
    EXPECT_EQ(s.find('\x01'), std::string::npos);

    unsetenv("COLORTERM");
    console_ops->prepare_console(); // without 24-bit colour: the nearest of the 256
    row(0, U"a", 3);
    s = flushed();
    EXPECT_EQ(s.find("48;2;"), std::string::npos) << s;
    EXPECT_NE(s.find("48;5;"), std::string::npos) << s;
}

} // namespace
} // namespace mox
