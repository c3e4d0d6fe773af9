// The console operations on the in-memory console: colours, the cursor and
// its region, cell insertion and deletion, scrolling and the bell.
#include "platform/memory/memory_console.h"

#include <gtest/gtest.h>

#include <vector>

namespace mox {
namespace {

// Each test runs on a 10-column, 5-row in-memory console. Teardown puts back the 80 by 25 size and
// points console_ops at headless_console, so a test that changes either leaves nothing behind for
// the next.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { memory_console_init(10, 5); }
    void TearDown() override {
        memory_console_init(80, 25);
        console_ops = &headless_console;
    }
    // Builds one cell per byte of text, all in the given colour index, and passes the count as the
    // row length. A text shorter than the 10-column row writes only its own cells.
    static void row(int r, const char* text, uint16_t color = 0) {
        std::vector<Cell> cells;
        for (const char* p = text; *p; p++) cells.push_back({static_cast<unsigned char>(*p), 0, color});
        console_ops->write_row(cells.data(), nullptr, static_cast<int>(cells.size()), r);
    }
};

TEST_F(ConsoleTest, ColourZeroComesFromTheScreenUnlessInvisible) {
    // Colour 0 is taken from the screen's fill at the first open_console; the other entries
    // checked here keep fixed values.
    memory_console_fill({14, 1}); // yellow on blue
    console_ops->open_console();
    EXPECT_EQ(color_attrs[0], (Attr{14, 1}));
    EXPECT_EQ(color_attrs[1], (Attr{0, 7}));
    EXPECT_EQ(color_attrs[5], (Attr{7, 0}));
    // Reopening does not read the screen again.
    console_ops->close_console();
    // The screen is filled with a different attribute before reopening, so an unchanged colour 0
    // shows that no second read took place.
    memory_console_fill({2, 3});
    console_ops->open_console();
    EXPECT_EQ(color_attrs[0], (Attr{14, 1}));

    // After re-initialising, the next open reads the screen again. This fill has its foreground
    // equal to its background, so it is not taken, and colour 0 becomes Attr{7,0}.
    memory_console_init(10, 5);
    memory_console_fill({0, 0});
    console_ops->open_console();
    EXPECT_EQ(color_attrs[0], (Attr{7, 0}));
}

TEST_F(ConsoleTest, DefineColorRefusesWhatCannotBeShown) {
    Attr before = color_attrs[5];
    // Before open_console, define_color leaves the table as it was.
    console_ops->define_color(5, "x", "white", "blue"); // not open yet
    EXPECT_EQ(color_attrs[5], before);
    console_ops->open_console();
    struct Case {
        int n;
        const char* fg;
        const char* bg;
        Attr want;
    };
    // The cases run in order on one table, so a refused case expects the entry to keep what the
    // last accepted case left. For example, the refused second and third cases still expect the
    // {14,9} from the first.
    const Case cases[] = {
        {5, "yellow", "brightblue", {14, 9}},
        {5, "white", "white", {14, 9}},    // equal: refused
        {5, "White", "black", {14, 9}},    // case matters
        {256, "red", "black", {7, 0}},     // out of range (checked on 6)
        {6, "color196", "#102030", {COLOR_PALETTE | 196, COLOR_RGB | 0x102030}},
        {6, "color256", "black", {COLOR_PALETTE | 196, COLOR_RGB | 0x102030}},
        {6, "#12345g", "black", {COLOR_PALETTE | 196, COLOR_RGB | 0x102030}},
        {7, "green", "default", {2, COLOR_DEFAULT}}, // the terminal's own background
        {7, "default", "default", {COLOR_DEFAULT, COLOR_DEFAULT}},
        {7, "Default", "blue", {COLOR_DEFAULT, COLOR_DEFAULT}},
    };
    for (const Case& c : cases) {
        console_ops->define_color(c.n, "obj", c.fg, c.bg);
        // An index over 255 is refused. The test checks entry 6 instead, which still holds
        // Attr{7,0} because entry 6 is only defined by the next case.
        int n = c.n > 255 ? 6 : c.n;
        if (c.n > 255) EXPECT_EQ(color_attrs[6], (Attr{7, 0})) << c.fg;
        else EXPECT_EQ(color_attrs[n], c.want) << c.fg << " on " << c.bg;
    }
}

TEST_F(ConsoleTest, ClearToEolBlanksInTheColourLeftSelected) {
    console_ops->open_console();
    console_ops->define_color(0, nullptr, "white", "blue");
    console_ops->define_color(3, nullptr, "red", "green");
    // Colour 3 was defined as red on green, which the test expects to read back as Attr{4,2} on
    // the cells left of the cursor.
    row(1, "abcdef", 3);
    console_ops->move_cursor(1, 2);
    console_ops->clear_to_eol();
    EXPECT_EQ(memory_row_text(1), "ab        ");
    EXPECT_EQ(memory_cell(1, 1).attr, (Attr{4, 2}));
    // The cleared cells take colour 0 as redefined above (white on blue, Attr{15,1}), not colour 3
    // of the row just written.
    EXPECT_EQ(memory_cell(1, 2).attr, (Attr{15, 1})) << "after a row write: colour 0";
    console_ops->blank_row();
    console_ops->move_cursor(1, 5);
    // After blank_row, clearing uses Attr{7,0} even though colour 0 was redefined.
    console_ops->clear_to_eol();
    EXPECT_EQ(memory_cell(1, 5).attr, (Attr{7, 0})) << "after blank_row: 0x07";
}

TEST_F(ConsoleTest, CursorRowsCountFromTheRegionAndRejectedMovesStay) {
    console_ops->open_console();
    console_ops->set_region(2, 4);
    // With the region starting at row 2, cursor row 0 counts from the region and lands on screen
    // row 2.
    console_ops->move_cursor(0, 0);
    int r, c;
    memory_cursor(&r, &c);
    EXPECT_EQ(r, 2);
    console_ops->reset_region();
    console_ops->move_cursor(1, 0);
    // Byte 8 at column 0 would move the cursor left of the row; the move is rejected and the
    // cursor stays at 1,0.
    console_ops->write_char(8); // asks for column -1
    memory_cursor(&r, &c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 0);
    // The request is lowered to 5,10, still one past the last row and column of the 10 by 5 grid.
    // So the memory cursor keeps row 1, while the cursor_row and cursor_col globals hold the
    // lowered values.
    console_ops->move_cursor(99, 99); // lowered to the screen size: off the grid
    memory_cursor(&r, &c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(cursor_row, 5);
    EXPECT_EQ(cursor_col, 10);
}

TEST_F(ConsoleTest, OpenAndDeleteCellShiftTheRestOfTheRow) {
    console_ops->open_console();
    row(0, "abcdefghij");
    console_ops->move_cursor(0, 3);
    // Cells from the cursor onward shift right by one. The cell under the cursor keeps its copy
    // ('d' at columns 3 and 4) and 'j' drops off the end.
    console_ops->open_cell();
    EXPECT_EQ(memory_row_text(0), "abcddefghi") << "the cell under the cursor stays, the last is lost";
    console_ops->write_char('X');
    EXPECT_EQ(memory_row_text(0), "abcXdefghi");
    console_ops->move_cursor(0, 1);
    // Cells after the cursor shift left by one, and the last cell is not blanked, so 'i' shows at
    // both columns 8 and 9.
    console_ops->delete_cell();
    EXPECT_EQ(memory_row_text(0), "acXdefghii") << "the last cell keeps its content";
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheRegion) {
    console_ops->open_console();
    for (int r = 0; r < 5; r++) row(r, std::string(1, static_cast<char>('0' + r)).c_str());
    console_ops->set_region(1, 3);
    // Only rows 1 to 3 move up by one. Row 1's "1" is lost, row 3 becomes blank, and rows 0 and 4
    // are untouched.
    console_ops->scroll_up(1);
    console_ops->reset_region();
    std::vector<std::string> got;
    for (int r = 0; r < 5; r++) got.push_back(memory_row_text(r).substr(0, 1));
    EXPECT_EQ(got, (std::vector<std::string>{"0", "2", "3", " ", "4"}));
    console_ops->set_region(0, 4);
    // Over the whole screen, scrolling down by two pushes the last two rows (blank and "4") off
    // the bottom and blanks rows 0 and 1.
    console_ops->scroll_down(2);
    got.clear();
    for (int r = 0; r < 5; r++) got.push_back(memory_row_text(r).substr(0, 1));
    EXPECT_EQ(got, (std::vector<std::string>{" ", " ", "0", "2", "3"}));
}

TEST_F(ConsoleTest, TheBellFollowsIgnoreBeep) {
    console_ops->open_console();
    row(3, "flash", 1);
    // With IGNORE_BEEP 4 the bell is not sounded; instead one flash of a single row, row 3, is
    // recorded, and that row's cells are back to their own attribute afterwards.
    IGNORE_BEEP = 4;
    console_ops->ring_bell();
    EXPECT_EQ(memory_bell_count(), 0);
    EXPECT_EQ(memory_flash_count(), 1);
    EXPECT_EQ(memory_flash_first_row(), 3);
    EXPECT_EQ(memory_flash_row_count(), 1);
    EXPECT_EQ(memory_cell(3, 0).attr, (Attr{0, 7})) << "the flash restores the row";
    // With IGNORE_BEEP 0, ringing adds no flash.
    IGNORE_BEEP = 0;
    console_ops->ring_bell();
    EXPECT_EQ(memory_flash_count(), 1);
    // With IGNORE_BEEP 3 the bell sounds once and the last flash recorded covers all five rows.
    IGNORE_BEEP = 3;
    console_ops->ring_bell();
    EXPECT_EQ(memory_bell_count(), 1);
    EXPECT_EQ(memory_flash_row_count(), 5);
}

} // namespace
} // namespace mox
