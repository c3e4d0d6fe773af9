// Insertion and deletion primitives and the mark rules of update_marks, as
// before/after dumps: "|" is the point, "^" the mark.
#include "text_fixture.h"

#include "text/line.h"

#include <functional>

namespace mox {
namespace {

struct Case {
    const char* before;
    std::function<void()> edit;
    const char* after;
    const char* shows;
};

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

TEST_F(TextTest, EditsMoveThePointAndTheMark) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        ASSERT_EQ(dump_buffer(), c.before);
        ASSERT_EQ(check_invariants(), "");
        c.edit();
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(check_invariants(), "");
        clear_errors();
    }
}

} // namespace
} // namespace mox
