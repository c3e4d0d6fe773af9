// The screen update through the terminal console on a pseudo-terminal, with
// a model terminal reading what goes out: paging, typing and scrolling cost
// few bytes, and the terminal ends showing what a fresh full redraw shows.
#include "text_fixture.h"
#include "vt_screen.h"

#include "display/screen.h"
#include "display/status.h"
#include "display/syntax.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "main/stubs.h"
#include "platform/console_state.h"
#include "platform/posix/terminal.h"

#include <clocale>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace mox {
namespace {

constexpr int W = 40, H = 12; // window rows 2..10, status 11, message 12

struct TerminalScreenTest : TextTest {
    int master = -1, slave = -1;
    std::vector<int> saved;

    void SetUp() override {
        TextTest::SetUp();
        ASSERT_TRUE(open_test_pty(W, H, &master, &slave));
        Tty_Fd = slave;
        use_terminal_description("xterm-256color", slave);
        drop_windows();
        SCREEN_WIDTH = W;
        SCREEN_HEIGHT = H;
        reset_console_state();
        console_ops = &posix_console;
        console_ops->prepare_console();
        TOP_WINDOW_ROW = 2;
        init_default_syntax_table();
        init_display(0);
        window_set_buffer(CBuf);
        set_status_line(" %b %p", 1);
        saved = {DISPLAY_TIME, HORIZONTAL_PAN, LINENUMBERS};
        DISPLAY_TIME = 0;
    }
    void TearDown() override {
        reset_display();
        console_leave_screen();
        drop_windows();
        DISPLAY_TIME = saved[0];
        HORIZONTAL_PAN = saved[1];
        LINENUMBERS = saved[2];
        set_status_line(" ^Ke: quit, ^Kg: get file, ^K^W: write file | %b  (%m%n%o) %p", 1);
        Tty_Fd = -1;
        close(master);
        close(slave);
        console_ops = &headless_console;
        setlocale(LC_CTYPE, "C");
        SCREEN_WIDTH = 80;
        SCREEN_HEIGHT = 25;
        reset_console_state();
        TextTest::TearDown();
    }
    std::string drain() { return drain_pty(master); }
    // The bytes of one update, fed to the model terminal.
    std::string updated(VtScreen& vt, int force = 1) {
        update(nullptr, force, 0);
        std::string s = drain();
        vt.feed(s);
        return s;
    }
    // The model terminal against a fresh one that was sent a full redraw;
    // returns the bytes of that redraw. The message line is left out: a
    // message lives until the next update, and the redraw is one.
    std::string expect_as_redrawn(VtScreen& vt) {
        redraw();
        std::string whole = drain();
        VtScreen fresh(W, H);
        fresh.feed(whole);
        EXPECT_EQ(vt.unknown, "");
        for (int r = 0; r < H - 1; r++)
            for (int c = 0; c < W; c++)
                EXPECT_TRUE(vt.at(r, c).looks_like(fresh.at(r, c)))
                    << "row " << r << " col " << c << "\n" << vt.text(r) << "\n" << fresh.text(r);
        EXPECT_EQ(vt.row, fresh.row);
        EXPECT_EQ(vt.col, fresh.col);
        vt.feed(whole);
        return whole;
    }
};

// Lines that share their indentation, as program text does.
std::string indented_text(int lines) {
    std::string s;
    for (int i = 1; i <= lines; i++)
        s += std::string(static_cast<size_t>(4 * (1 + i % 3)), ' ') + "value_" + std::to_string(i) + " = next(" +
             std::to_string(i * 7) + ");\n";
    return s;
}

TEST_F(TerminalScreenTest, PageDownSendsLessThanARedrawAndEndsTheSame) {
    VtScreen vt(W, H);
    vt.feed(drain());
    set_buffer_text((indented_text(60) + "|").c_str());
    bob();
    touch_all_windows();
    updated(vt);
    std::string whole = expect_as_redrawn(vt);
    for (int page = 0; page < 4; page++) {
        page_down();
        std::string s = updated(vt, 0);
        EXPECT_LT(s.size(), whole.size() * 9 / 10) << "page " << page;
        std::string again = expect_as_redrawn(vt);
        EXPECT_LT(s.size(), again.size()) << "page " << page;
    }
    EXPECT_NE(vt.text(1).find("value_"), std::string::npos);
}

TEST_F(TerminalScreenTest, ATypedCharacterSendsOnlyItself) {
    VtScreen vt(W, H);
    vt.feed(drain());
    set_buffer_text("abc|\n");
    CBuf->flags |= BUFFER_MODIFIED; // the status line has nothing more to show
    touch_all_windows();
    updated(vt);
    LAST_CHAR = 'd';
    self_insert_cmd();
    update(nullptr, 0, 0);
    std::string s = drain();
    EXPECT_EQ(s.substr(s.size() - 1), "d"); // after the status line's colours, maybe the text's
    LAST_CHAR = 'e';
    self_insert_cmd();
    update(nullptr, 0, 0);
    EXPECT_EQ(drain(), "e"); // no colour again, no cursor move
}

// Random edits, motions and scrolls, each followed by an update as the main
// loop does: the terminal ends each time showing what a full redraw shows.
TEST_F(TerminalScreenTest, RandomEditsEndAsAFreshRedraw) {
    VtScreen vt(W, H);
    vt.feed(drain());
    // A pure cursor motion leaves a percentage in the status line as it was;
    // line numbers are drawn with every motion.
    LINENUMBERS = 1;
    set_buffer_text((indented_text(80) + "|").c_str());
    bob();
    touch_all_windows();
    updated(vt);
    std::mt19937 rnd(7);
    auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    int (*const commands[])() = {page_down, page_up, next_line_cmd, next_line_cmd, next_line_cmd,
                                 previous_line_cmd, previous_line_cmd, self_insert_cmd, self_insert_cmd,
                                 backward_delete_char, newline, kill_line, eol_cmd};
    for (int step = 0; step < 300; step++) {
        SCOPED_TRACE("step " + std::to_string(step));
        full_update_pending = 0; // the main loop's command step
        clear_errors();
        LAST_CHAR = "ab (;"[pick(5)];
        if (commands[pick(13)]()) touch_window();
        updated(vt, 0);
        if (step % 10 == 9) expect_as_redrawn(vt);
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace mox
