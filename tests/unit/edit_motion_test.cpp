// Cursor motion: the primitives, columns and character skips as before/after
// dumps ("|" is the point), with the value each returns.
#include "text_fixture.h"
#include "scoped.h"

#include "display/window.h"
#include "edit/motion.h"
#include "edit/search.h"
#include "main/stubs.h"

#include <functional>

namespace mox {
namespace {

// One row of the motion table: the text with its point, the motion to run, the expected dump, the
// expected return value, and a label shown when a row fails.
struct Motion_Case {
    const char* before;
    std::function<int()> move;
    const char* after;
    int result;
    const char* shows;
};

// Counts are traced over the text. right(10) from "a|b\ncd" passes b, the newline, c and d, so it
// returns 4. down(5) over three lines returns 2. In "|a\tb", column 5 lies inside the TAB, which
// spans columns 2 to 8, so the point stays before the TAB and column 2 is returned.
// goto_column(20) pads from column 11 with one TAB to 17 and three blanks to 20. "\x01" takes
// columns 2 and 3, so the end is at 5. skip_white passes blanks at 3 and 4 and a TAB to 9, then
// one more blank, stopping at 10.
const Motion_Case motion_cases[] = {
    {"ab\ncd|", [] { return right(1); }, "ab\ncd|", 0, "right at the end of the buffer moves nothing"},
    {"ab\ncd|\n", [] { return right(1); }, "ab\ncd\n|", 1, "onto the empty last line"},
    {"a|b\ncd", [] { return right(2); }, "ab\n|cd", 2, "the line break counts as one character"},
    {"a|b\ncd", [] { return right(10); }, "ab\ncd|", 4, "right stops at the end, counting what it passed"},
    {"ab\n|cd", [] { return left(1); }, "ab|\ncd", 1, "left over a line break"},
    {"ab\nc|d", [] { return left(3); }, "a|b\ncd", 3, "left across a line"},
    {"ab\nc|d", [] { return left(10); }, "|ab\ncd", 4, "left stops at the start of the buffer"},
    {"a|b", [] { return left(-1); }, "a|b", 0, "a negative count does nothing"},
    {"ab\nc|d", [] { return up(1); }, "ab|\ncd", 1, "up ends at the end of the line above"},
    {"a|b\ncd", [] { return up(1); }, "|ab\ncd", 0, "up on the first line goes to column 0"},
    {"a|b\ncd\nef", [] { return down(5); }, "ab\ncd\n|ef", 2, "down stops at the last line, column 0"},
    {"ab\ncd|", [] { return down(1); }, "ab\ncd|", 0, "down on the last line leaves the point"},
    {"a|bc\n", [] { eol(); return eolp(); }, "abc|\n", 1, "eol stops before the newline"},
    {"ab\nc|d", [] { bob(); return bobp(); }, "|ab\ncd", 1, "bob"},
    {"a|b\ncd\n", [] { eob(); return eobp(); }, "ab\ncd\n|", 1, "eob on an empty last line"},
    {"|a\tb", [] { return goto_column_best_try(5); }, "a|\tb", 2, "a TAB spanning the column holds the point"},
    {"|abc", [] { return goto_column_best_try(10); }, "abc|", 4, "a short line: its end"},
    {"|abc", [] { return goto_column_best_try(-3); }, "|abc", 1, "a column below 1 counts as 1"},
    {"|0123456789\n", [] { goto_column(20); return what_column(); }, "0123456789\t   |\n", 20,
     "padding: one TAB and three blanks from column 11"},
    {"|a\x01z", [] { eol(); return what_column(); }, "a\x01z|", 5, "a control byte takes two columns"},
    {"ab|  \t x\n", [] { skip_white(); return what_column(); }, "ab  \t |x\n", 10, "skip_white"},
    {"|ab cd\nef", [] { skip_chars("^ "); return 0; }, "ab| cd\nef", 0, "complement stops at a blank"},
    {"|abcd\nef", [] { skip_chars("^ "); return 0; }, "abcd|\nef", 0, "complement stops at the line end"},
    {"|ab\nba\ncx", [] { skip_chars("a-b\n"); return LineNum; }, "ab\nba\n|cx", 3, "across lines"},
    {"|ab\nab", [] { skip_chars("a-b\n"); return LineNum; }, "ab\nab|", 2, "to the end of the buffer"},
    {"xy\nab\nab|", [] { bskip_chars("a-b\n"); return LineNum; }, "xy|\nab\nab", 1, "backward across lines, the newline skipped"},
    {"ab\nab|", [] { bskip_chars("a-b"); return LineNum; }, "ab\n|ab", 2, "backward: newline not in set"},
    {"ab\nab|", [] { bskip_chars("a-b\n"); return LineNum; }, "|ab\nab", 1, "backward to the start"},
    {"a|bC\nde", [] { return looking_at("Bc\nD"); }, "a|bC\nde", 1, "across a line break, case folded"},
    {"a|bc", [] { return looking_at("bcd"); }, "a|bc", 0, "the buffer ends first"},
};

// Each row starts from a fresh buffer, and the invariants must hold after every motion.
TEST_F(TextTest, MotionPrimitives) {
    for (const Motion_Case& c : motion_cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        int r = c.move();
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(check_invariants(), "");
        clear_errors();
    }
}

TEST_F(TextTest, CaretSetsAndNarrowedFinalNewline) {
    set_buffer_text("|");
    insert_string("^^a");
    bob();
    // "^^a" puts two carets before "a"; the backslash makes the set a literal caret, so both
    // carets are skipped and the point stops at 2.
    skip_chars("\\^"); // a leading backslash: a literal caret
    EXPECT_EQ(Point, 2);
    // A last line that ends in a newline (as under narrowing): right stays
    // before it and does not count it.
    set_buffer_text("a|b\n");
    // Narrowing is imitated by making the current line the last one and unlinking the line after
    // it. The links and Max_LineNum are restored afterwards so the fixture sees a whole buffer
    // again.
    Line* tail = CLine->next;
    CBuf->last_line = CLine;
    CLine->next = nullptr;
    Max_LineNum = 1;
    EXPECT_EQ(right(5), 1);
    EXPECT_EQ(Point, 2);
    EXPECT_EQ(right(1), 0);
    EXPECT_EQ(eobp(), 1);
    CLine->next = tail;
    CBuf->last_line = tail;
    Max_LineNum = 2;
}

TEST_F(TextTest, LookingAtRespectsCaseSearch) {
    set_buffer_text("|Abc");
    {
        // With CASE_SEARCH set to 1 the match is exact. Outside the block, "abc" matches "Abc"
        // again.
        Scoped<int> respect_case(CASE_SEARCH, 1);
        EXPECT_EQ(looking_at("abc"), 0);
        EXPECT_EQ(looking_at("Abc"), 1);
    }
    EXPECT_EQ(looking_at("abc"), 1);
}

TEST_F(TextTest, MinibufferTreatsNewlineAsText) {
    set_buffer_text("a|b\n");
    // Treating the buffer as the minibuffer makes the final newline an ordinary character.
    // right(5) passes "b" and the newline and reaches point 3, and left(5) passes three characters
    // back to the start.
    Mini_Buffer = CBuf;
    EXPECT_EQ(right(5), 2);
    EXPECT_EQ(Point, 3);
    EXPECT_EQ(eolp(), 1);
    EXPECT_EQ(left(5), 3);
    Mini_Buffer = nullptr;
}

TEST_F(TextTest, GoalColumnSurvivesShortLines) {
    set_buffer_text("|0123456789abcdef\nxy\n0123456789abcdef\n");
    // The goal column is 12; Last_Motion is cleared first. On the short line "xy" the point stops
    // at its end, column 3, and the next line returns to column 12.
    goto_column_best_try(12);
    Last_Motion = 0;
    EXPECT_EQ(next_line_cmd(), 0);
    EXPECT_EQ(what_column(), 3);
    next_line_cmd();
    EXPECT_EQ(what_column(), 12);
    // An edit resets the goal to the column where the point then is.
    previous_line_cmd();
    // After the insertion the point is at column 4 of "xyq", and that becomes the new goal.
    ins('q');
    previous_line_cmd();
    EXPECT_EQ(what_column(), 4);
}

TEST_F(TextTest, CharCommandsReportTheEdges) {
    set_buffer_text("|ab");
    EXPECT_EQ(previous_char_cmd(), 0);
    EXPECT_STREQ(Error_Message, "Top Of Buffer.");
    clear_errors();
    eob();
    EXPECT_EQ(next_char_cmd(), 0);
    EXPECT_STREQ(Error_Message, "End Of Buffer.");
    clear_errors();
    set_buffer_text("a\n|b");
    // From the second line, previous_line_cmd still moves to the first line but returns 0. Only a
    // second call, made on the first line, reports "Top Of Buffer.".
    EXPECT_EQ(previous_line_cmd(), 0);
    EXPECT_EQ(dump_buffer(), "|a\nb");
    EXPECT_EQ(previous_line_cmd(), 0);
    EXPECT_STREQ(Error_Message, "Top Of Buffer.");
}

TEST_F(TextTest, WhitespaceUsesTabsWhenTheyFit) {
    set_buffer_text("ab|");
    whitespace(10); // columns 3..12: one TAB to 9, then blanks to 13
    EXPECT_EQ(dump_buffer(), "ab\t    |");
    {
        Scoped<int> no_tabs(TAB, 0);
        set_buffer_text("|");
        // With TAB set to 0, only blanks are used.
        whitespace(3);
        EXPECT_EQ(dump_buffer(), "   |");
    }
    CBuf->flags |= READ_ONLY;
    whitespace(3);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    CBuf->flags &= ~READ_ONLY;
}

} // namespace
} // namespace mox

namespace mox {
namespace {

TEST_F(TextTest, PageDownThenUpReturnsToTheStart) {
    std::string text;
    for (int i = 1; i <= 100; i++) text += "line " + std::to_string(i) + "\n";
    set_buffer_text(("|" + text).c_str());
    window_set_buffer(CBuf);
    MWindow->rows = 10;
    goto_line(3);
    Point = 4;
    MWindow->trashed = 0;
    Last_Command_Function = nullptr;
    EXPECT_EQ(page_down(), 1);
    int after_down = LineNum;
    EXPECT_GT(after_down, 3);
    EXPECT_EQ(Point, 0);
    MWindow->trashed = 0;
    Last_Command_Function = reinterpret_cast<const void*>(&page_down);
    EXPECT_EQ(page_up(), 1);
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(Point, 4);
    // Without the opposite command just before, paging lands at a line start.
    MWindow->trashed = 0;
    Last_Command_Function = nullptr;
    page_down();
    Last_Command_Function = reinterpret_cast<const void*>(&scroll_left);
    MWindow->trashed = 0;
    page_up();
    EXPECT_EQ(Point, 0);
    bob();
    EXPECT_EQ(page_up(), 1);
    EXPECT_STREQ(Error_Message, "Top Of Buffer.");
    clear_errors();
    Last_Command_Function = nullptr;
    // At column 1 the view cannot scroll right, so scroll_right returns 0. scroll_left moves the
    // view by half the window width, and scroll_right undoes it.
    MWindow->column = 1;
    EXPECT_EQ(scroll_right(), 0);
    EXPECT_EQ(scroll_left(), 1);
    EXPECT_EQ(MWindow->column, 1 + MWindow->width / 2);
    EXPECT_EQ(scroll_right(), 1);
    EXPECT_EQ(MWindow->column, 1);
    window_set_buffer(get_scratch_buffer());
}

} // namespace
} // namespace mox

namespace mox {
namespace {

TEST_F(TextTest, ColumnsFollowTheWidthTable) {
    struct Row {
        int eight_bit, csi, selective;
        const char* text; // the point at its end
        int column;
        const char* shows;
    };
    // Traces: "a" is column 1 and "\xe9" takes columns 2 and 3, so the end is at 4. With
    // DISPLAY_EIGHT_BIT at 200, "\xc0" is below it and takes 2 columns while "\xc8" takes 1,
    // giving 1 + 2 + 1, so the end is at 4. With MOX_CSI set to 27, only "m" takes a column, so
    // the end is at 2.
    const Row rows[] = {
        {0, -1, 0, "a\xe9", 4, "a byte from 160 shows as ~x: 2 columns"},
        {0, -1, 0, "\x85", 4, "a byte from 128 to 159: 3 columns"},
        {0, -1, 0, "\xff", 4, "byte 255: 3 columns"},
        {0, -1, 0, "\x7f", 3, "DEL: 2 columns"},
        {160, -1, 0, "a\xe9", 3, "DISPLAY_EIGHT_BIT shows it as itself"},
        {200, -1, 0, "\xc0\xc8", 4, "only from DISPLAY_EIGHT_BIT up"},
        {0, 27, 0, "\x1b[m", 2, "MOX_CSI: the byte and the next take no column"},
        {0, -1, 1, "ab\rcd", 3, "selective display: counting stops at a CR"},
        {0, -1, -1, "ab\rcd", 3, "negative selective display too"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        DISPLAY_EIGHT_BIT = r.eight_bit;
        MOX_CSI = r.csi;
        SELECTIVE_DISPLAY = r.selective;
        set_buffer_text("|");
        insert_string(r.text);
        EXPECT_EQ(what_column(), r.column);
    }
    // Going to a column stops on the byte that spans it, and at a CR when
    // selective display is negative.
    set_buffer_text("|");
    insert_string("ab\rcdef");
    EXPECT_EQ(goto_column_best_try(5), 3); // the end of the line is at column 3
    EXPECT_EQ(Point, 7);
    point_to_column(10);
    EXPECT_EQ(Point, 2);
    DISPLAY_EIGHT_BIT = 0;
    MOX_CSI = -1;
    SELECTIVE_DISPLAY = 0;
    // With the plain settings, "\x85" spans columns 2 to 4, and column 3 falls inside it. The
    // point stops before that byte (Point 1), and the column where the byte starts, 2, is
    // returned.
    set_buffer_text("|");
    insert_string("a\x85z");
    EXPECT_EQ(goto_column_best_try(3), 2);
    EXPECT_EQ(Point, 1);
}

} // namespace
} // namespace mox
