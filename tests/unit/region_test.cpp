// Marks, regions, narrowing, rectangles and user marks as before/after dumps
// ("|" the point, "^" the mark), and the buffer list.
#include "text_fixture.h"

#include "main/stubs.h"
#include "edit/buflist.h"
#include "edit/editcmds.h"
#include "text/line.h"
#include "edit/rect.h"
#include "text/region.h"
#include "text/usermark.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace mox {
namespace {

// Joins the text of every line record with "/" between records. Each record's text keeps its own
// newline, so "a\nb\n" gives "a\n/b\n/" and the trailing "/" shows the empty last line.
std::string lines_of(Buffer* b) {
    std::string s;
    for (Line* l = b->first_line; l; l = l->next) {
        // Only len bytes of each line are taken, so the result does not depend on what follows the
        // text in memory.
        s.append(reinterpret_cast<char*>(line_text(l)), static_cast<size_t>(l->len));
        if (l->next) s += "/";
    }
    return s;
}

// Each row gives a dump to load, an edit to run, the dump expected afterwards and a description
// for the trace. For example, "12^3\n456|7\n" is narrowed to its two lines, X goes in at the
// point, and widening brings the third line back with the X kept.
const Case cases[] = {
    {"a|bc^d", [] { check_region(0); }, "a^bc|d", "the point goes to the later end"},
    {"a^bc|d", [] { exchange(); }, "a|bc^d", "exchange swaps point and mark"},
    {"ab^cd\nef\ngh|ij", [] { del_region(); }, "ab|ij", "a region over three lines"},
    {"ab|cd\nef\ngh^ij", [] { del_region(); }, "ab|ij", "the mark after the point"},
    {"a^b|c", [] { del_region(); }, "a|c", "one line"},
    {"ab^\n|cd", [] { del_region(); }, "ab|cd", "just the newline"},
    {"^ab\n\ncd\n|", [] { del_region(); }, "|", "blank lines too"},
    {"x^y|z", [] { kill_region(); yank(); yank(); }, "xyy|z", "kill then yank twice"},
    {"a^bc|", [] { copy_region(); Point = 0; yank(); }, "bc|abc", "copy leaves the text, yank puts it back"},
    {"12^3\n456|7\n", [] { narrow(); insert_text("X", 1); widen(); }, "123\n456X|7\n", "narrow, edit, widen"},
    {"1\n2^3\n45|6\n7", [] { narrow(); text_bob(); }, "|23\n456", "narrowing shows whole lines"},
};

TEST_F(TextTest, RegionOperations) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        c.edit();
        // The dump is taken before widening, so narrowing rows see only the narrowed lines. The
        // last row expects "|23\n456", where text_bob stops at the first visible line.
        EXPECT_EQ(dump_buffer(), c.after);
        while (CBuf->narrow) widen();
        // Widening every level first lets the invariants be checked on the whole buffer and leaves
        // no narrowing behind for the next row.
        EXPECT_EQ(check_invariants(), "");
        // An error left by one row would otherwise still be in Error_Message for the next.
        clear_errors();
    }
}

TEST_F(TextTest, CheckRegionPushesTheOriginalPoint) {
    set_buffer_text("a|bc^d");
    // With the point at 1 and the mark at 3, the point moves to the later end, 3. The return value
    // of 1 means a mark was found.
    EXPECT_EQ(check_region(1), 1);
    EXPECT_EQ(Point, 3);
    pop_spot();
    EXPECT_EQ(dump_buffer(), "a^|bcd") << "back where it was, not at the swapped end";
    // Pops until no mark is left, so the next check_region has nothing to work from. It then fails
    // without pushing a spot.
    while (pop_mark(0)) {}
    EXPECT_EQ(check_region(1), 0);
    EXPECT_STREQ(Error_Message, "Set mark first.");
    EXPECT_EQ(count_marks(CBuf->spots), 0);
}

TEST_F(TextTest, RegionToStringConsumesTheMark) {
    set_buffer_text("ab^c\nde|f");
    int len = 0;
    // The string comes from malloc-style storage and is released with free below. len gets the
    // byte count, including the newline inside it.
    char* s = region_to_string(&len);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "c\nde");
    EXPECT_EQ(len, 4);
    free(s);
    // Taking the region pops its mark, while the point stays where it was.
    EXPECT_EQ(markp(), 0);
    EXPECT_EQ(dump_buffer(), "abc\nde|f");
}

TEST_F(TextTest, CopyRegionIntoItsOwnBufferIsRefused) {
    set_buffer_text("a^b|c");
    // "test" is the fixture's own buffer, so copying into it is refused. The text is untouched,
    // but the mark is still consumed.
    EXPECT_EQ(copy_region_to_named("test"), 0);
    EXPECT_STREQ(Error_Message, "A buffer cannot be inserted upon itself.");
    EXPECT_EQ(dump_buffer(), "ab|c");
    clear_errors();
    // The mark was used up above, so the text is loaded again to give the second call a region.
    set_buffer_text("a^b|c");
    EXPECT_EQ(copy_region_to_named("no such buffer"), 0);
    EXPECT_STREQ(Error_Message, "Unable to find buffer.");
}

TEST_F(TextTest, PasteBufferIsInternal) {
    set_buffer_text("^ab|");
    kill_region();
    ASSERT_NE(Paste_Buffer, nullptr);
    // The leading space in the name marks the buffer as internal. It has undo disabled and an
    // empty file name.
    EXPECT_STREQ(Paste_Buffer->name, " <paste>");
    EXPECT_EQ(Paste_Buffer->flags & UNDO_ENABLED, 0);
    EXPECT_STREQ(Paste_Buffer->file, "");
    // Killing it by name leaves no dangling paste buffer behind.
    delbuf(" <paste>");
    // Deleting the buffer by name also clears Paste_Buffer, so yank then has nothing to insert and
    // returns 0.
    EXPECT_EQ(Paste_Buffer, nullptr);
    EXPECT_EQ(yank(), 0);
}

TEST_F(TextTest, ReadOnlyRegionOperations) {
    set_buffer_text("a^b|c");
    CBuf->flags |= READ_ONLY;
    for (auto op : {del_region, kill_region, yank, kill_rect, open_rect, blank_rect, insert_rect}) {
        // Each command returns 1 here while setting the read-only message. The dump below shows
        // that neither the text nor the mark changed.
        EXPECT_EQ(op(), 1);
        EXPECT_STREQ(Error_Message, "Buffer is read only!");
        clear_errors();
    }
    EXPECT_EQ(dump_buffer(), "a^b|c");
    // The flag is cleared so the fixture's buffer is writable again for later tests.
    CBuf->flags &= ~READ_ONLY;
}

TEST_F(TextTest, NarrowToTheMiddleOfTenLines) {
    set_buffer_text("1\n2\n3^x\n4\n5|y\n6\n7\n8\n9\n10\n");
    // The modified flag is cleared first, so the checks below show that narrowing and widening
    // leave it unset.
    mark_buffer_modified(0);
    ASSERT_EQ(narrow(), 1);
    EXPECT_EQ(lines_of(CBuf), "3x\n/4\n/5y");
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(Max_LineNum, 3);
    EXPECT_EQ(CBuf->nup, 2);
    EXPECT_EQ(CBuf->ndown, 6) << "lines 6..10 and the empty last line";
    EXPECT_EQ(markp(), 0) << "the region's mark is consumed";
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    ASSERT_EQ(widen(), 1);
    EXPECT_EQ(lines_of(CBuf), "1\n/2\n/3x\n/4\n/5y\n/6\n/7\n/8\n/9\n/10\n/");
    // After widening, LineNum counts from the top of the buffer again. Max_LineNum is 11: ten text
    // lines and the empty last one.
    EXPECT_EQ(LineNum, 5);
    EXPECT_EQ(Max_LineNum, 11);
    EXPECT_EQ(CBuf->nup, 0);
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED) << "putting the newline back is no change";
    // The buffer is no longer narrowed, so a further widen does nothing and returns 0.
    EXPECT_EQ(widen(), 0);
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, NarrowTwiceWidenOnce) {
    set_buffer_text("1\n^2\n3\n4\n5\n|6\n7\n");
    narrow();
    goto_line(2);
    push_mark();
    goto_line(3);
    narrow();
    EXPECT_EQ(lines_of(CBuf), "3\n/4");
    EXPECT_EQ(CBuf->nup, 2);
    widen();
    EXPECT_EQ(lines_of(CBuf), "2\n/3\n/4\n/5\n/6");
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(CBuf->nup, 1);
    widen();
    EXPECT_EQ(lines_of(CBuf), "1\n/2\n/3\n/4\n/5\n/6\n/7\n/");
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, DeletingANarrowedBufferWidensIt) {
    Buffer* other = make_buffer();
    select_buffer(other);
    insert_string("a\nb\nc\n");
    goto_line(2);
    push_mark();
    narrow();
    select_buffer(buf);
    // The narrowed buffer is deleted while another buffer is current. Only the invariants are
    // checked afterwards.
    delete_buffer(other);
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, CopyRectRowsArePaddedWithBlanks) {
    set_buffer_text("abcd^efgh\nabc\nabcdef\nabcdefgh|ijkl\n"); // columns 5 to 9
    // Columns 5 to 9 give a width of 4. A row shorter than the rectangle is padded with blanks:
    // "abc" gives four blanks and "abcdef" gives "ef" plus two blanks.
    ASSERT_EQ(copy_rect(), 1);
    ASSERT_NE(Rect_Buffer, nullptr);
    EXPECT_STREQ(Rect_Buffer->name, " <rect>");
    EXPECT_EQ(lines_of(Rect_Buffer), "efgh/    /ef  /efgh");
    // The rectangle buffer holds one line per row, with no newlines between them.
    EXPECT_EQ(Rect_Buffer->max_linenum, 4);
    EXPECT_EQ(LineNum, 4);
    EXPECT_EQ(Point, 8) << "the point is back";
}

TEST_F(TextTest, KillAndInsertRect) {
    set_buffer_text("01^23456\n0123456\n0123|\n");
    // The mark at offset 2 and the point at offset 4 give columns 2 and 3, which are cut from all
    // three rows.
    ASSERT_EQ(kill_rect(), 1);
    EXPECT_EQ(lines_of(CBuf), "01456\n/01456\n/01\n/");
    EXPECT_EQ(lines_of(Rect_Buffer), "23/23/23");
    goto_line(3);
    // Inserting at column 2 of "01" puts the first row there. The further rows fall on the empty
    // last line, which is padded to column 2.
    Point = 2;
    ASSERT_EQ(insert_rect(), 1);
    EXPECT_EQ(lines_of(CBuf), "01456\n/01456\n/0123\n/  23\n/  23") << "the last line gets a newline for each further row";
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, ZeroWidthRectangle) {
    set_buffer_text("ab^c\nab|c");
    // Mark and point share column 2, so copy_rect fails. The dump shows the mark was consumed
    // anyway.
    EXPECT_EQ(copy_rect(), 0);
    EXPECT_STREQ(Error_Message, "Rectangle has 0 width.");
    EXPECT_EQ(dump_buffer(), "abc\nab|c");
}

TEST_F(TextTest, OpenAndBlankRect) {
    set_buffer_text("ab^cdef\nabcdef\nab|\n");
    // With zero width, open_rect still returns 1 and leaves these lines as they were.
    ASSERT_EQ(open_rect(), 0 + 1);
    EXPECT_EQ(lines_of(CBuf), "abcdef\n/abcdef\n/ab\n/") << "zero width: only short lines are padded";
    set_buffer_text("a^bcdef\nabcdef\nabcd|\n");
    // Columns 1 to 4 open three blanks in every row, pushing the rest of each line right.
    ASSERT_EQ(open_rect(), 1);
    EXPECT_EQ(lines_of(CBuf), "a   bcdef\n/a   bcdef\n/a   bcd\n/");
    set_buffer_text("a^bcdef\nab\nabcd|\n");
    // Blanking replaces columns 1 to 4 with blanks but stops at each line's end. So "ab" becomes
    // "a " and "abcd" becomes "a" plus three blanks.
    ASSERT_EQ(blank_rect(), 1);
    EXPECT_EQ(lines_of(CBuf), "a   ef\n/a \n/a   \n/");
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, OpenRectWiderThan255Columns) {
    std::string wide(300, 'x');
    // The mark sits at column 0 and the point at column 300 of a single line, so the rectangle
    // spans 300 columns.
    set_buffer_text(("^" + wide + "|\n").c_str());
    open_rect();
    EXPECT_EQ(CBuf->first_line->len, 300 + 255 + 1);
}

TEST_F(TextTest, SetMarkCountsVisibleMarks) {
    set_buffer_text("ab|c");
    set_mark_cmd();
    // A second set_mark_cmd reuses the visible top mark instead of pushing another one.
    set_mark_cmd();
    EXPECT_EQ(CBuf->visible_marks, 1) << "the same top mark is reused";
    EXPECT_EQ(count_marks(CBuf->marks), 1);
    // dupmark pushes a copy of the top mark, giving two.
    EXPECT_EQ(dupmark(), 1);
    EXPECT_EQ(count_marks(CBuf->marks), 2);
    pop_mark(0);
    pop_mark(0);
    EXPECT_EQ(CBuf->visible_marks, 0);
    // With no marks left, dupmark and exchange both fail and return 0.
    EXPECT_EQ(dupmark(), 0);
    EXPECT_EQ(exchange(), 0);
}

TEST_F(TextTest, UserMarksFollowTheTextAndOutliveTheirBuffer) {
    set_buffer_text("ab|cd");
    // The user mark is made at offset 2. Inserting "xx" before it moves it to offset 4, where
    // goto_user_mark puts the point.
    UserMark* um = new_user_mark();
    Point = 0;
    insert_string("xx");
    EXPECT_EQ(goto_user_mark(um), 1);
    EXPECT_EQ(dump_buffer(), "xxab|cd");
    EXPECT_STREQ(user_mark_buffer(um), "test");

    Buffer* other = make_buffer();
    select_buffer(other);
    // The mark belongs to the fixture's buffer, so going to it from another buffer fails.
    EXPECT_EQ(goto_user_mark(um), 0);
    EXPECT_STREQ(Error_Message, "Mark not in buffer.");
    clear_errors();
    select_buffer(buf);
    delete_buffer(other);

    // The fixture's buffer is current, so another buffer is selected before it is deleted.
    select_buffer(get_scratch_buffer());
    delete_buffer(buf);
    EXPECT_EQ(goto_user_mark(um), 0);
    EXPECT_STREQ(Error_Message, "Mark is invalid.");
    clear_errors();
    // Once its buffer is gone, the mark reports an empty name and sets the error. It must still be
    // freed by the caller.
    EXPECT_STREQ(user_mark_buffer(um), "");
    EXPECT_STREQ(Error_Message, "Mark is invalid.");
    free_user_mark(um);
}

TEST_F(TextTest, FreeingAUserMarkUnlinksIt) {
    UserMark* a = new_user_mark();
    UserMark* b = new_user_mark();
    free_user_mark(a);
    // Freeing a leaves b as the only user mark, at the head of the list with nothing after it.
    EXPECT_EQ(CBuf->user_marks, &b->mark);
    EXPECT_EQ(b->mark.next, nullptr);
    free_user_mark(b);
    EXPECT_EQ(CBuf->user_marks, nullptr);
}

// ---- the buffer list ---------------------------------------------------------

TEST_F(TextTest, SetbufCreatesWithTheCurrentDirectory) {
    strcpy(CBuf->dir, "/some/dir/");
    // An empty name fails with the message about a NULL name.
    EXPECT_EQ(setbuf(""), 0);
    EXPECT_STREQ(Error_Message, "set_buffer: Buffer name is NULL");
    ASSERT_EQ(setbuf("fresh"), 1);
    Buffer* fresh = CBuf;
    EXPECT_STREQ(CBuf->name, "fresh");
    // The new buffer takes the current buffer's directory, set just above.
    EXPECT_STREQ(CBuf->dir, "/some/dir/");
    EXPECT_EQ(Max_LineNum, 1);
    // The lookup ignores case, since "FRESH" finds "fresh".
    EXPECT_EQ(bufferp("FRESH"), 1);
    EXPECT_EQ(bufferp("stale"), 0);
    // The original buffer is selected again before "fresh" is deleted.
    select_buffer(buf);
    delete_buffer(fresh);
}

TEST_F(TextTest, DelbufOfScratchOnlyEmptiesIt) {
    Buffer* s = get_scratch_buffer();
    select_buffer(s);
    insert_string("keep me not");
    // Clearing the modified flag keeps delbuf from asking before it empties the buffer.
    mark_buffer_modified(0);
    select_buffer(buf);
    EXPECT_EQ(delbuf("*scratch*"), 1);
    // The scratch buffer is emptied in place: the same object stays and the current buffer does
    // not change.
    EXPECT_EQ(get_scratch_buffer(), s);
    EXPECT_EQ(s->first_line->len, 0);
    EXPECT_EQ(CBuf, buf);
    EXPECT_EQ(delbuf("nothing"), 0);
    EXPECT_STREQ(Error_Message, "Buffer does not exist.");
}

TEST_F(TextTest, KillingTheBufferShownInTwoWindowsShowsTheReplacementInBoth) {
    window_set_buffer(buf);
    Window* first = MWindow;
    Window* second = create_window(10, 5, 1, 80);
    // The second window is spliced into the ring after the first, and both show the fixture's
    // buffer.
    second->next = first->next;
    first->next = second;
    second->buffer = buf;
    Buffer* spare = make_buffer();
    Buffer* save = CBuf;
    // uniquely_name_buffer names the current buffer, so CBuf is switched to spare only while it is
    // named.
    CBuf = spare;
    uniquely_name_buffer("spare");
    CBuf = save;
    Buffer* victim = buf;
    EXPECT_EQ(delbuf("test"), 1);
    // The fixture's buffer has just been deleted, so its pointer is cleared.
    buf = nullptr;
    EXPECT_EQ(first->buffer, spare);
    EXPECT_EQ(second->buffer, spare);
    EXPECT_EQ(CBuf, spare) << "the killed buffer was current: its replacement is";
    EXPECT_FALSE(buffer_exists(victim));
    // The ring is closed back to the first window alone before the second is freed.
    first->next = first;
    free(second);
    select_buffer(get_scratch_buffer());
    delete_buffer(spare);
    window_set_buffer(get_scratch_buffer());
}

TEST_F(TextTest, KillingAModifiedBufferAsks) {
    Buffer* m = make_buffer();
    select_buffer(m);
    uniquely_name_buffer("mod");
    insert_string("x");
    select_buffer(buf);
    // No key can be read here (the end of input is the abort character).
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    EXPECT_EQ(delbuf("mod"), 0);
    EXPECT_STREQ(Error_Message, "Aborted.");
    EXPECT_TRUE(buffer_exists(m));
    EXPECT_EQ(CBuf, buf);
    clear_errors();
    select_buffer(m);
    // A name starting with a space makes the buffer internal, so it is deleted without asking.
    uniquely_name_buffer(" internal");
    select_buffer(buf);
    EXPECT_EQ(delbuf(" internal"), 1) << "internal buffers never ask";
    EXPECT_FALSE(buffer_exists(m));
}

TEST_F(TextTest, BuryBuffer) {
    Buffer* a = make_buffer();
    select_buffer(a);
    uniquely_name_buffer("a");
    Buffer* b = make_buffer();
    select_buffer(b);
    uniquely_name_buffer("b");
    // Recency: b, a, test, ... Burying a moves it to the end.
    bury_buffer("a");
    // After burying, a sits before b in the prev link and carries the BURIED flag.
    EXPECT_EQ(b->prev, a);
    EXPECT_TRUE(a->flags & BURIED);
    int before = a->flags;
    // Burying a again leaves its flags exactly as they were.
    bury_buffer("a"); // already last: nothing
    EXPECT_EQ(a->flags, before);
    bury_buffer("b"); // the current buffer: nothing
    EXPECT_FALSE(b->flags & BURIED);
    select_buffer(buf);
    delete_buffer(a);
    delete_buffer(b);
}

TEST_F(TextTest, SetbufInfoAddsTheSeparator) {
    // A directory without a trailing "/" gets one added. The flags are stored exactly as passed.
    setbuf_info("f.txt", "/tmp", "renamed", 0x21);
    EXPECT_STREQ(CBuf->file, "f.txt");
    EXPECT_STREQ(CBuf->dir, "/tmp/");
    EXPECT_STREQ(CBuf->name, "renamed");
    EXPECT_EQ(CBuf->flags, 0x21);
    // The flags are reset so the odd value set above does not remain on the buffer.
    CBuf->flags = 0;
    std::string longname(80, 'n');
    setbuf_info("", "/", longname.c_str(), 0);
    EXPECT_STREQ(CBuf->dir, "/");
    // The 80-byte name is cut to 49 bytes, while "/" already ends in the separator and is kept as
    // is.
    EXPECT_EQ(strlen(CBuf->name), 49u);
}

TEST_F(TextTest, ReplaceFromThePointOn) {
    set_buffer_text("ab ab\nab x|ab ab\nab");
    // Only matches at or after the point are replaced, and the point itself does not move.
    replace("ab", "xyz");
    EXPECT_EQ(dump_buffer(), "ab ab\nab x|xyz xyz\nxyz");
    set_buffer_text("|aaa");
    replace("a", "aa");
    // With "a" replaced by "aa", each of the three a's is replaced once, giving six, because the
    // inserted text is skipped.
    EXPECT_EQ(dump_buffer(), "|aaaaaa") << "replaced text is not searched again";
}

} // namespace
} // namespace mox

namespace mox {
namespace {

// Deleting a region frees its lines from the bottom up; every emptied group
// of line records goes back, whichever way round the lines were freed.
TEST_F(TextTest, DeletingALargeRegionReleasesItsLineGroups) {
    int groups_before = line_alloc_stats().groups;
    std::string text;
    // Builds 3200 lines, enough to need at least 99 more line groups than before.
    for (int i = 0; i < 3200; i++) text += "line " + std::to_string(i) + "\n";
    set_buffer_text(("^" + text + "|").c_str());
    EXPECT_GE(line_alloc_stats().groups, groups_before + 99);
    // The region covers the whole text, so one empty line remains. One extra group is allowed for
    // it.
    ASSERT_EQ(del_region(), 1);
    EXPECT_EQ(Max_LineNum, 1);
    EXPECT_LE(line_alloc_stats().groups, groups_before + 1);
    set_buffer_text(text.c_str());
    // erase_buffer frees the lines in the opposite order to del_region, and the groups must come
    // back either way.
    erase_buffer(); // top down
    EXPECT_LE(line_alloc_stats().groups, groups_before + 1);
    EXPECT_EQ(check_invariants(), "");
}

} // namespace
} // namespace mox

namespace mox {
namespace {

// A script may select the paste buffer itself and copy from it: the old
// paste buffer cannot be freed under the point, so it just stops being the
// paste buffer.
TEST_F(TextTest, CopyingFromThePasteBufferItself) {
    set_buffer_text("^xy|");
    // Copying "xy" makes the paste buffer, which is then selected and copied from in full.
    copy_region();
    Buffer* old = Paste_Buffer;
    select_buffer(old);
    text_bob();
    push_mark();
    text_eob();
    // The old paste buffer holds the point, so it is kept as an ordinary buffer. The new one gets
    // the unique name " <paste><1>".
    EXPECT_EQ(copy_region(), 1);
    EXPECT_NE(Paste_Buffer, old);
    EXPECT_TRUE(buffer_exists(old));
    EXPECT_STREQ(Paste_Buffer->name, " <paste><1>");
    select_buffer(buf);
    set_buffer_text("|");
    // The new paste buffer holds the same "xy", so yank inserts it.
    yank();
    EXPECT_EQ(dump_buffer(), "xy|");
    // The old paste buffer is no longer Paste_Buffer, so the test deletes it itself.
    delete_buffer(old);
}

} // namespace
} // namespace mox
