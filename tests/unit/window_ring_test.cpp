// The window ring: layout after split, delete, enlarge, one_window, the top
// status line and screen-size changes, and the point each window keeps.
#include "text_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace mox {
namespace {

struct WindowTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        drop_windows();
        SCREEN_WIDTH = 80;
        SCREEN_HEIGHT = 25;
        TOP_WINDOW_ROW = 2;
        window_set_buffer(CBuf);
    }
    void TearDown() override {
        drop_windows();
        TextTest::TearDown();
    }
    // "top+rows" of every window from the top of the screen down.
    static std::string layout() {
        std::vector<Window*> ws;
        Window* w = MWindow;
        do {
            ws.push_back(w);
            w = w->next;
        } while (w != MWindow);
        std::string s;
        for (int row = 1; row <= SCREEN_HEIGHT; row++)
            for (Window* v : ws)
                if (v->top == row) {
                    if (!s.empty()) s += " ";
                    s += std::to_string(v->top) + "+" + std::to_string(v->rows);
                    if (v == MWindow) s += "*";
                }
        return s;
    }
};

TEST_F(WindowTest, SplitHalvesTheWindow) {
    EXPECT_EQ(layout(), "2+22*");
    ASSERT_EQ(split_window(), 1);
    EXPECT_EQ(layout(), "2+11 14+10*");
    EXPECT_EQ(nwindows(), 2);
    EXPECT_EQ(count_windows_showing(CBuf), 2);
    ASSERT_EQ(split_window(), 1);
    EXPECT_EQ(layout(), "2+11 14+5 20+4*");
    EXPECT_EQ(split_window(), 0);
    EXPECT_STREQ(Error_Message, "Window too small.");
    EXPECT_EQ(layout(), "2+11 14+5 20+4*");
}

TEST_F(WindowTest, SplitOfFiveRows) {
    MWindow->rows = 5;
    ASSERT_EQ(split_window(), 1);
    EXPECT_EQ(layout(), "2+2 5+2*");
}

TEST_F(WindowTest, DeleteGivesRowsToTheWindowBelowOrAbove) {
    split_window();
    split_window();                           // 2+11 14+5 20+4*
    ASSERT_EQ(delete_window(), 1);            // the lowest: the one above grows
    EXPECT_EQ(layout(), "2+11 14+10*");
    other_window();                           // to the top window
    ASSERT_EQ(delete_window(), 1);            // any other: the one below takes over
    EXPECT_EQ(layout(), "2+22*");
    EXPECT_EQ(delete_window(), 0);            // the only window stays
}

TEST_F(WindowTest, EnlargeTakesARowFromADonor) {
    split_window();                           // 2+11 14+10*
    ASSERT_EQ(enlarge_window(), 1);           // donor above
    EXPECT_EQ(layout(), "2+10 13+11*");
    other_window();
    ASSERT_EQ(enlarge_window(), 1);           // donor below
    EXPECT_EQ(layout(), "2+11* 14+10");
    one_window();
    EXPECT_EQ(enlarge_window(), 0);           // no other window
    MWindow->rows = 5;
    split_window();                           // 2+2 5+2*
    EXPECT_EQ(enlarge_window(), 0);           // every other window has 2 rows or fewer
    other_window();
    MWindow->rows = 3;
    other_window();
    EXPECT_EQ(enlarge_window(), 1);           // a window of 3 rows can give one
}

TEST_F(WindowTest, OneWindowKeepsTheCurrent) {
    split_window();
    split_window();
    other_window();                           // the top one
    ASSERT_EQ(one_window(), 1);
    EXPECT_EQ(layout(), "2+22*");
    EXPECT_EQ(nwindows(), 1);
}

TEST_F(WindowTest, TopStatusLineRoundTrip) {
    split_window();
    ASSERT_EQ(enable_top_status_line(0), 1);
    EXPECT_EQ(TOP_WINDOW_ROW, 1);
    EXPECT_EQ(layout(), "1+12 14+10*");
    EXPECT_EQ(enable_top_status_line(0), 0);
    ASSERT_EQ(enable_top_status_line(1), 1);
    EXPECT_EQ(layout(), "2+11 14+10*");
}

TEST_F(WindowTest, TopStatusLineOnASmallTopWindow) {
    enable_top_status_line(0);
    split_window();                           // 1+11 13+10*
    other_window();
    MWindow->rows = 2;                        // the top window is too small
    ASSERT_EQ(enable_top_status_line(1), 1);  // so it becomes the only window first
    EXPECT_EQ(layout(), "2+22*");
}

TEST_F(WindowTest, ScreenSizeChanges) {
    split_window();                           // 2+11 14+10*
    change_screen_size(100, 30);
    EXPECT_EQ(layout(), "2+11 14+15*");
    EXPECT_EQ(MWindow->width, 100);
    change_screen_size(100, 15);              // the lowest window would keep 0 rows
    EXPECT_EQ(layout(), "2+12*");
    change_screen_size(2, 2);                 // clamped to 5
    EXPECT_EQ(SCREEN_HEIGHT, 5);
    EXPECT_EQ(SCREEN_WIDTH, 5);
    EXPECT_EQ(layout(), "2+2*");
    change_screen_size(80, 25);
}

TEST_F(WindowTest, EachWindowKeepsItsPoint) {
    set_buffer_text("a\nb\nc|\nd\n");
    split_window();
    goto_line(1);
    other_window();
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(Point, 1);
    other_window();
    EXPECT_EQ(LineNum, 1);
    EXPECT_EQ(Point, 0);
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(WindowTest, SwitchingWhileAnotherBufferIsCurrent) {
    // A script selects a buffer no window shows, then switches windows: each
    // window keeps a point in its own buffer.
    set_buffer_text("a\nb|c\n");
    Buffer* mine = CBuf;
    split_window();
    Buffer* other = make_buffer();
    select_buffer(other);
    uniquely_name_buffer("unshown");
    set_buffer_text("xyz\nq|\n");
    other_window();
    EXPECT_EQ(CBuf, mine);
    other_window();
    EXPECT_EQ(CBuf, mine);
    EXPECT_EQ(dump_buffer(), "a\nb|c\n");
    EXPECT_EQ(check_invariants(), "");
    delete_buffer(other);
}

TEST_F(WindowTest, Pop2bufUsesAnotherWindow) {
    Buffer* mine = CBuf;
    ASSERT_EQ(pop2buf("*other*"), 1);          // one window: it is split
    EXPECT_EQ(nwindows(), 2);
    EXPECT_STREQ(CBuf->name, "*other*");
    EXPECT_EQ(MWindow->buffer, CBuf);
    Window* other = MWindow;
    other_window();
    EXPECT_EQ(CBuf, mine);
    ASSERT_EQ(pop2buf("*other*"), 1);          // the window showing it is taken
    EXPECT_EQ(MWindow, other);
    EXPECT_EQ(nwindows(), 2);
    Buffer* b = CBuf;
    one_window();
    select_buffer(mine);
    window_set_buffer(mine);
    delete_buffer(b);
}

TEST_F(WindowTest, RecenterAndWindowLine) {
    std::string text;
    for (int i = 1; i <= 60; i++) text += "line\n";
    set_buffer_text(text.c_str());
    goto_line(40);
    recenter(3);
    EXPECT_EQ(window_line(), 3);
    recenter(100);                            // out of range: rows / 2
    EXPECT_EQ(window_line(), 11);
    goto_line(42);
    EXPECT_EQ(window_line(), 13);              // the top line stays while the point is shown
    recenter(0);
    EXPECT_EQ(window_line(), 11);              // centred: (rows - 1) / 2 below the top
    int v;
    EXPECT_EQ(window_info('r', &v), 1);
    EXPECT_EQ(v, 22);
    EXPECT_EQ(window_info('x', &v), 0);
}

} // namespace
} // namespace mox
