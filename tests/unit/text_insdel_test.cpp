// Insertion and deletion primitives and the mark rules of update_marks, as
// before/after dumps: "|" is the point, "^" the mark.
#include "text_fixture.h"

#include "edit/editcmds.h"

#include "text/line.h"

#include <functional>

namespace mox {
namespace {

// A row of the table below: the picture before, the edit, the picture after, and what the row
// shows.
struct Case {
    const char* before;
    std::function<void()> edit;
    const char* after;
    const char* shows;
};

// A mark at the point stays before inserted text. Deleting five from column 2: a mark at 4 falls
// in the run and clamps to 2, and a mark at 9 moves back to 9 - 5 = 4. delete_chars counts the
// newline as one byte, so 3 at "ab|" takes the newline, c and d.
const Case cases[] = {
    {"ab^|cd", [] { ins('x'); }, "ab^x|cd", "a mark at the point stays in front of an insertion"},
    {"a|b^c", [] { ins('x'); }, "ax|b^c", "a later mark moves on"},
    {"a|bc^d", [] { delete_in_line(2); }, "a^|d", "a mark in the deleted run clamps to the point"},
    {"ab|cd^efghijk", [] { delete_in_line(5); }, "ab^|hijk", "mark at 4, 5 deleted at 2: goes to 2"},
    {"ab|cdefghi^jk", [] { delete_in_line(5); }, "ab|hi^jk", "mark at 9 goes to 4"},
    {"abc^|de", [] { insert_text("\n", 1); }, "abc^\n|de", "split: a mark at the point stays on the first half"},
    {"abc|d^e", [] { insert_text("\n", 1); }, "abc\n|d^e", "split: a later mark moves to the new line"},
    {"ab|\nc^d\nx", [] { delete_newline(); }, "ab|c^d\nx", "join: a mark on the second line follows"},
    {"ab|\ncd\nef^", [] { delete_newline(); }, "ab|cd\nef^", "join: marks below move up a line"},
    {"ab|\ncd\n", [] { delete_chars(3); }, "ab|\n", "the newline goes first, then c and d"},
    {"ab|", [] { delete_chars(1); }, "ab|", "nothing to delete at the end of the buffer"},
    {"ab|", [] { delete_newline(); }, "ab|", "delete_newline on the last line does nothing"},
    {"|", [] { insert_text("a\nb\n", 4); }, "a\nb\n|", "three lines, point at the start of the last"},
    {"a|bc", [] { replace_char('x'); }, "a|xc", "replace keeps the point"},
    {"a|bc", [] { replace_char('b'); }, "a|bc", "replacing by the same byte does nothing"},
    {"a|bc", [] { replace_char('\n'); }, "a|bc", "a newline is never a replacement"},
    {"ab|", [] { replace_char('x'); }, "ab|", "no byte to replace at the end of the buffer"},
    {"a|b^\n", [] { delete_in_line(10); }, "a^|\n", "delete_in_line never takes the newline"},
    {"x|\n", [] { insert_char_n('-', 3); }, "x---|\n", "repeated byte"},
    {"x|", [] { insert_char_n('-', 0); }, "x|", "a count of 0 inserts nothing"},
    {"^a|b\nc\n", [] { erase_buffer(); }, "^|", "erase leaves one empty line"},
    {"|ab\ncd^e\n", [] { erase_buffer(); }, "^|", "erase: marks on later lines go to line 1 column 0"},
};

// Each picture is first read back unchanged and checked, so a bad picture fails before the edit
// runs.
TEST_F(TextTest, EditsMoveThePointAndTheMark) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        ASSERT_EQ(dump_buffer(), c.before);
        ASSERT_EQ(check_invariants(), "");
        c.edit();
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(check_invariants(), "");
        // Clears messages such as "End of Buffer." left by rows at the buffer end.
        clear_errors();
    }
}

} // namespace
} // namespace mox

namespace mox {
namespace {

// Spots at every position of the buffer must keep valid lines, offsets and
// line numbers through each kind of change.
TEST_F(TextTest, EveryPositionFollowsEveryChange) {
    // Six edits of different kinds, each run with spots at every position and with the point at
    // each start.
    const std::function<void()> edits[] = {
        [] { insert_text("x\ny", 3); },
        [] { delete_chars(4); },
        [] { insert_text("\n\n", 2); },
        [] { delete_newline(); },
        [] { delete_in_line(2); },
        [] { erase_buffer(); },
    };
    for (int e = 0; e < 6; e++) {
        for (int start = 0; start < 9; start++) {
            // In reading order the positions are 0 to 2 on "ab", 0 to 3 on "cde", 0 on the blank
            // line and 0 to 2 on "fg": eleven in all, since the point leaves a line once it
            // reaches the newline.
            set_buffer_text("ab\ncde\n\nfg");
            // The twelfth push repeats the buffer end, where stepping no longer moves.
            for (int i = 0; i < 12; i++) { // all positions, in reading order
                push_spot();
                if (CLine->next && Point >= CLine->len - 1) { CLine = CLine->next; LineNum++; Point = 0; }
                else if (Point < CLine->len) Point++;
            }
            goto_line(1);
            // The same stepping rule runs for start steps, so the edit happens at each of the
            // first nine positions.
            for (int i = 0; i < start; i++) {
                if (CLine->next && Point >= CLine->len - 1) { CLine = CLine->next; LineNum++; Point = 0; }
                else if (Point < CLine->len) Point++;
            }
            edits[e]();
            // check_invariants also covers the pushed spots.
            EXPECT_EQ(check_invariants(), "") << "edit " << e << " at " << start;
            while (pop_spot()) {}
            clear_errors();
        }
    }
}

TEST_F(TextTest, SplitMovesLaterMarksToTheNewLine) {
    set_buffer_text("abc|defg\nz");
    Point = 3; push_spot();
    Point = 5; push_spot();
    Point = 3;
    split_line();
    ins('\n');
    Mark* at5 = CBuf->spots;
    Mark* at3 = at5->next;
    EXPECT_EQ(at3->line, CBuf->first_line);
    EXPECT_EQ(at3->point, 3);
    EXPECT_EQ(at3->n, 1);
    EXPECT_EQ(at5->line, CBuf->first_line->next);
    EXPECT_EQ(at5->point, 2);
    EXPECT_EQ(at5->n, 2);
    while (pop_spot()) {}
}

TEST_F(TextTest, JoinMovesMarksOfTheSecondLine) {
    set_buffer_text("abcd|\nxyz\nlast");
    // CLine and LineNum are moved together by hand, since each spot records both.
    CLine = CLine->next; LineNum = 2; Point = 2; push_spot();
    CLine = CLine->next; LineNum = 3; Point = 1; push_spot();
    goto_line(1);
    delete_newline();
    Mark* on3 = CBuf->spots;
    Mark* on2 = on3->next;
    EXPECT_EQ(on2->line, CBuf->first_line);
    EXPECT_EQ(on2->point, 4 + 2);
    EXPECT_EQ(on3->n, 2);
    EXPECT_EQ(check_invariants(), "");
    while (pop_spot()) {}
}

// Both deletion paths refuse a read-only buffer with the same message and leave the text alone.
TEST_F(TextTest, ReadOnlyRefusesDeletion) {
    set_buffer_text("ab|\ncd");
    CBuf->flags |= READ_ONLY;
    delete_chars(1);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    clear_errors();
    delete_newline();
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    EXPECT_EQ(dump_buffer(), "ab|\ncd");
    CBuf->flags &= ~READ_ONLY;
}

TEST_F(TextTest, EndOfBufferStopsDeletion) {
    set_buffer_text("a|bc");
    // Only two bytes follow the point; the rest of the count ends in the message.
    delete_chars(5);
    EXPECT_STREQ(Error_Message, "End of Buffer.");
    EXPECT_EQ(dump_buffer(), "a|") << "what was deleted before stays deleted";
}

TEST_F(TextTest, InsertingTextTakenFromTheLineItself) {
    set_buffer_text("abc|\n");
    // The source bytes are the line's own first two, "ab", inserted into that same line.
    insert_text(CLine->data, 2);
    EXPECT_EQ(dump_buffer(), "abcab|\n");
    Mini_Buffer = CBuf;
    set_buffer_text("x");
    // The picture "x" has no "|", and the five bytes, NULs included, go in front of it, so the
    // line reads "a\0b\0cx". Inserting all six bytes of that line at column 0 gives the
    // twelve-byte doubled line.
    insert_text("a\0b\0c", 5);
    Point = 0;
    insert_text(CLine->data, CLine->len); // several pieces from a line that grows
    EXPECT_EQ(std::string(reinterpret_cast<char*>(CLine->data), static_cast<size_t>(CLine->len)),
              std::string("a\0b\0cxa\0b\0cx", 12));
    Mini_Buffer = nullptr;
}

TEST_F(TextTest, InsertCharNLimitsTo255) {
    set_buffer_text("|");
    // 300 are asked for, 255 go in.
    insert_char_n('x', 300);
    EXPECT_EQ(CLine->len, 255);
}

TEST_F(TextTest, MinibufferNewlinesAreOrdinaryBytes) {
    set_buffer_text("|");
    Mini_Buffer = CBuf;
    // In the minibuffer "\n" is an ordinary byte: the text stays one line, and delete_in_line
    // removes that byte and returns 1.
    insert_text("a\nb", 3);
    EXPECT_EQ(Max_LineNum, 1);
    EXPECT_EQ(dump_buffer(), "a\nb|");
    Point = 1;
    EXPECT_EQ(delete_in_line(1), 1);
    EXPECT_EQ(dump_buffer(), "a|b");
    Mini_Buffer = nullptr;
}

TEST_F(TextTest, InsertBufferContents) {
    set_buffer_text("ab|cd");
    Buffer* other = make_buffer();
    select_buffer(other);
    insert_text("1\n2", 3);
    push_mark();
    select_buffer(buf);
    // The other buffer's "1\n2" goes in at the point, which ends after it; inserting a buffer into
    // itself changes nothing.
    insert_buffer_contents(other);
    EXPECT_EQ(dump_buffer(), "ab1\n2|cd");
    EXPECT_EQ(count_marks(other->marks), 1) << "the other buffer's own mark is untouched";
    insert_buffer_contents(buf);
    EXPECT_EQ(dump_buffer(), "ab1\n2|cd");
    delete_buffer(other);
}

TEST_F(TextTest, LineReachesWindowEdge) {
    // A window is made for the buffer if none exists. Its width is set to 10 and put back
    // afterwards.
    if (!MWindow) window_set_buffer(CBuf);
    int width = MWindow->width;
    MWindow->width = 10;
    struct { const char* text; int reaches; } edge_cases[] = {
        {"abcdefgh|\n", 1},   // ends at column 9 = width - 1
        {"abcdefg|\n", 0},    // column 8
        {"|abcdefgh", 1},     // no newline: the end is after the last byte
        {"|", 0},             // empty line: column 1
        {"\tab|\n", 1},       // the TAB alone takes the line to column 9
    };
    for (auto c : edge_cases) {
        set_buffer_text(c.text);
        int point = Point;
        // A line reaches the edge when its end column is width - 1, which is 9 here. The check
        // does not move the point.
        EXPECT_EQ(line_reaches_window_edge(), c.reaches) << c.text;
        EXPECT_EQ(Point, point) << "the point stays";
    }
    MWindow->width = width;
}

TEST_F(TextTest, DirectPathsChangeTheText) {
    set_buffer_text("a|c");
    insert_char_direct('b');
    EXPECT_EQ(dump_buffer(), "ab|c");
    delete_char_direct();
    EXPECT_EQ(dump_buffer(), "ab|");
    In_Place_Change = 0;
}

// Any change, here one inserted byte, zeroes Last_Motion and sets BUFFER_MODIFIED.
TEST_F(TextTest, ChangesResetLastMotionAndMarkModified) {
    set_buffer_text("|");
    Last_Motion = 2;
    ins('a');
    EXPECT_EQ(Last_Motion, 0);
    EXPECT_TRUE(CBuf->flags & BUFFER_MODIFIED);
}

} // namespace
} // namespace mox
