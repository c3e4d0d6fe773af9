// The highlight of a search's matches as a colour picture on the in-memory
// console: every visible match in one colour, the one the point stands after
// in another, none once the search ends, and cells found by display column
// (TABs, wide characters, a window scrolled sideways).
#include "text_fixture.h"

#include "display/match_highlight.h"
#include "display/screen.h"
#include "display/status.h"
#include "display/syntax.h"
#include "edit/motion.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_keyboard.h"
#include "qwel/casetab.h"
#include "text/utf8.h"

#include <string>

namespace mox {
namespace {

constexpr int W = 30, H = 12;

struct MatchTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        qwel::init_case_tables();
        drop_windows();
        memory_console_init(W, H);
        memory_keyboard_init();
        init_default_syntax_table();
        init_display(0);
        window_set_buffer(CBuf);
        saved_time = DISPLAY_TIME;
        DISPLAY_TIME = 0;
    }
    void TearDown() override {
        set_match_highlight("", 0);
        reset_display();
        drop_windows();
        DISPLAY_TIME = saved_time;
        UTF8_MODE = 0;
        memory_console_init(80, 25);
        console_ops = &headless_console;
        TextTest::TearDown();
    }
    // One letter per cell of the window's text row r (from 1): m a match, c
    // the current one, r the region, . anything else.
    static std::string picture(int r, int n) { return cells_of(MWindow->top + r - 1, n); }
    static std::string cells_of(int r, int n) {
        std::string s;
        for (int c = 0; c < n; c++) {
            int color = memory_cell(r - 1, c).color;
            s += color == COLOR_MATCH ? 'm' : color == COLOR_MATCH_CURRENT ? 'c' : color == COLOR_REGION ? 'r' : '.';
        }
        return s;
    }
    static void draw() {
        touch_all_windows();
        update(nullptr, 1, 0);
    }
    int saved_time = 0;
};

TEST_F(MatchTest, EveryVisibleMatchAndTheCurrentOne) {
    set_buffer_text("ab xab Ab\nnone\nab|ab\n");
    set_match_highlight("ab", 0);
    draw();
    EXPECT_EQ(picture(1, 10), "mm..mm.mm.");
    EXPECT_EQ(picture(2, 5), ".....");
    EXPECT_EQ(picture(3, 5), "ccmm.");
    // Case counts when asked: "Ab" is no match then.
    set_match_highlight("ab", 1);
    update(nullptr, 1, 0);
    EXPECT_EQ(picture(1, 10), "mm..mm....");
    // The search ends: nothing is coloured, though no line changed.
    set_match_highlight("", 0);
    EXPECT_EQ(match_highlight_on(), 0);
    update(nullptr, 1, 0);
    EXPECT_EQ(picture(1, 10), "..........");
    EXPECT_EQ(picture(3, 5), ".....");
}

TEST_F(MatchTest, CurrentMatchOverTheRegionAndOverlapping) {
    // The search shows its match as the region; the current colour wins. The
    // current match may overlap the ones found left to right.
    set_buffer_text("^aa|aa\n");
    CBuf->marks->flags |= MARK_VISIBLE;
    CBuf->visible_marks = 1;
    set_match_highlight("aa", 0);
    draw();
    EXPECT_EQ(picture(1, 5), "ccmm.");
    Point = 3;
    CBuf->marks->point = 1;
    update(nullptr, 0, 0);
    EXPECT_EQ(picture(1, 5), "mccm.");
}

TEST_F(MatchTest, CurrentMatchOnALineWithAGap) {
    // A long line keeps a gap where it was last edited; drawn, its text may
    // lie anywhere in its array.
    set_buffer_text(("ab|" + std::string(5000, 'x') + "ab\n").c_str());
    Point = 5;
    ins('y');
    Point = 2;
    set_match_highlight("ab", 0);
    draw();
    EXPECT_EQ(picture(1, 4), "cc..");
}

TEST_F(MatchTest, CellsFollowDisplayColumns) {
    struct Case {
        const char* text;
        int utf8, window_column;
        std::string shows;
    };
    const Case cases[] = {
        {"\tab", 0, 1, "........mm."},
        {"\x01" "ab", 0, 1, "..mm."},            // ^A takes two cells
        {"\xe4\xb8\xad" "ab", 1, 1, "..mm."},      // a wide character
        {"0123456789ab", 0, 6, ".....mm.."},       // scrolled sideways: "$6789ab"
        {"0123456789012345678901234567ab", 0, 1, std::string(W - 2, '.') + "m."}, // cut by the edge's "$"
    };
    for (const Case& c : cases) {
        UTF8_MODE = c.utf8;
        set_buffer_text((std::string(c.text) + "\n|").c_str());
        MWindow->column = c.window_column;
        set_match_highlight("ab", 0);
        draw();
        EXPECT_EQ(picture(1, static_cast<int>(c.shows.size())), c.shows) << c.text;
    }
}

TEST_F(MatchTest, OnlyTheSearchedWindow) {
    set_buffer_text("ab ab\n|");
    ASSERT_EQ(split_window(), 1);
    set_match_highlight("ab", 0);
    draw();
    Window* searched = MWindow;
    int other_top = MWindow->next->top;
    if (is_message_window(MWindow->next)) other_top = MWindow->next->next->top;
    EXPECT_EQ(cells_of(searched->top, 5), "mm.mm");
    EXPECT_EQ(cells_of(other_top, 5), ".....");
}

} // namespace
} // namespace mox
