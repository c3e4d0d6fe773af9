// The line allocator, buffers and their ring, naming, lookup, line
// positioning and the mark and spot stacks.
#include "text_fixture.h"

#include "text/recovery.h"
#include "text/line.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mox {
namespace {

// ---- line-record groups ----------------------------------------------------

// Takes records until a new group had to be made: the next records then come
// from a fresh group whose slot 0 is `first`.
static std::vector<Line*> fill_to_fresh_group() {
    // Records are taken one at a time and the group count is re-read after each, so the loop stops
    // on the first record that forced a new group; that record is the last element returned.
    std::vector<Line*> taken;
    int groups = line_alloc_stats().groups;
    do {
        taken.push_back(create_bunch_line());
    } while (line_alloc_stats().groups == groups);
    return taken;
}

TEST_F(TextTest, AllocatorGroupsOf32) {
    // The last record the helper took sits in slot 0 of the newest group, so a bump_index of 1
    // means exactly one slot of that group is in use.
    std::vector<Line*> before = fill_to_fresh_group();
    int groups = line_alloc_stats().groups;
    EXPECT_EQ(line_alloc_stats().bump_index, 1);
    // The group starts with that slot-0 record and the loop adds 31 more, filling it to exactly 32
    // without making a new group; before then keeps only records from older groups.
    std::vector<Line*> group{before.back()};
    before.pop_back();
    for (int i = 1; i < 32; i++) group.push_back(create_bunch_line());
    EXPECT_EQ(line_alloc_stats().groups, groups) << "32 records fit in one group";
    Line* extra = create_bunch_line();
    EXPECT_EQ(line_alloc_stats().groups, groups + 1) << "the 33rd record makes a second group";

    // A freed slot is the next one handed out.
    destroy_bunch_line(group[7]);
    // Slot 7 is reused before the bump index moves on, so the very same pointer comes back.
    EXPECT_EQ(create_bunch_line(), group[7]);

    // The 32 records of the group, freed in any order, release the group.
    std::mt19937 rng(42);
    // A fixed seed scatters the freeing order but keeps it repeatable, so releasing the group must
    // not depend on freeing slots in the order they were handed out.
    std::shuffle(group.begin(), group.end(), rng);
    for (Line* l : group) destroy_bunch_line(l);
    // Freeing all 32 records drops the count by one, back to the value taken before extra forced
    // the second group.
    EXPECT_EQ(line_alloc_stats().groups, groups);
    Line_Alloc_Stats s = line_alloc_stats();
    // After a group is released the test expects free_count and free_bits, two tallies of free
    // slots, to agree.
    EXPECT_EQ(s.free_count, s.free_bits);

    // Every remaining record is returned so check_invariants sees no records left over from this
    // test.
    destroy_bunch_line(extra);
    for (Line* l : before) destroy_bunch_line(l);
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, BlankLinesShareOneNewline) {
    // A line made with size 1 gets Shared_Newline as its data instead of storage of its own.
    Line* l = make_line(1);
    EXPECT_EQ(l->data, Shared_Newline);
    free_line(l);
    set_buffer_text("a\n|\nb");
    ASSERT_EQ(CLine->len, 1);
    // compact_newline_line points the current newline-only line at Shared_Newline; the insertion
    // that follows must give the line its own storage, and the shared byte must still be a newline
    // afterwards, so the write did not land in it.
    compact_newline_line();
    ASSERT_EQ(CLine->data, Shared_Newline);
    ins('x');
    EXPECT_NE(CLine->data, Shared_Newline);
    EXPECT_EQ(dump_buffer(), "a\nx|\nb");
    EXPECT_EQ(Shared_Newline[0], '\n');
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, SelectingANewBufferGivesItOneEmptyLine) {
    // make_buffer gives no lines at all; select_buffer creates the single empty line, so
    // Max_LineNum is 1 and that line's length is 0.
    Buffer* b = make_buffer();
    EXPECT_EQ(b->first_line, nullptr);
    select_buffer(b);
    EXPECT_EQ(Max_LineNum, 1);
    EXPECT_EQ(CLine->len, 0);
    EXPECT_EQ(check_invariants(), "");
    // The fixture's buffer is selected again before b is deleted, so b is not the current buffer
    // when it goes.
    select_buffer(buf);
    delete_buffer(b);
}

// ---- naming, lookup and the ring -------------------------------------------

TEST_F(TextTest, UniqueNames) {
    // Every buffer made here is collected so that all of them can be deleted at the end.
    std::vector<Buffer*> made;
    auto make_named = [&](const char* name) {
        Buffer* b = make_buffer();
        select_buffer(b);
        uniquely_name_buffer(name);
        made.push_back(b);
        return b;
    };
    Buffer* x = make_named("x");
    // Later buffers asking for "x" get the smallest free suffix: <1>, then <2>.
    Buffer* x1 = make_named("x");
    Buffer* x2 = make_named("x");
    EXPECT_STREQ(x->name, "x");
    EXPECT_STREQ(x1->name, "x<1>");
    EXPECT_STREQ(x2->name, "x<2>");
    delete_buffer(x1);
    made.erase(std::find(made.begin(), made.end(), x1));
    // With x1 deleted, <1> is again the lowest free suffix, so the next "x" takes it rather than
    // <3>.
    EXPECT_STREQ(make_named("x")->name, "x<1>") << "a freed name is used again";

    // A long stem keeps 45 characters; a name never exceeds 49.
    std::string longname(60, 'n');
    // The 60-character stem is cut to 45 when no suffix is needed; with the suffix <120> it is cut
    // to 44, so 44 + 5 = 49 characters.
    Buffer* l0 = make_named(longname.c_str());
    EXPECT_EQ(strlen(l0->name), 45u);
    for (int i = 0; i < 120; i++) make_named(longname.c_str());
    EXPECT_STREQ(CBuf->name, (std::string(44, 'n') + "<120>").c_str());

    // The fixture's buffer is made current before the loop deletes every buffer made here.
    select_buffer(buf);
    for (Buffer* b : made) delete_buffer(b);
}

TEST_F(TextTest, FindBuffer) {
    Buffer* upper = make_buffer();
    select_buffer(upper);
    uniquely_name_buffer("Notes");
    Buffer* lower = make_buffer();
    select_buffer(lower);
    uniquely_name_buffer("notes");
    // Selecting upper puts it at the front of the ring, so a case-blind scan meets "Notes" first;
    // lower is still returned for "notes" because the exact match is preferred.
    select_buffer(upper); // "Notes" now comes first in the ring
    EXPECT_EQ(find_buffer("notes"), lower) << "an exact match wins over an earlier case-blind one";
    // "NOTES" matches neither name exactly, so the first case-blind match in ring order, upper, is
    // returned.
    EXPECT_EQ(find_buffer("NOTES"), upper);
    EXPECT_EQ(find_buffer("*SCRATCH*"), get_scratch_buffer());
    EXPECT_EQ(find_buffer("none"), nullptr);
    select_buffer(buf);
    delete_buffer(upper);
    delete_buffer(lower);
    // buffer_exists answers for the pointer itself, false for a deleted buffer and true for the
    // fixture's.
    EXPECT_FALSE(buffer_exists(upper));
    EXPECT_TRUE(buffer_exists(buf));
}

// Lookups follow every change of a name: renames, names made equal (as
// setbuf_info may), and suffixes freed by a rename.
TEST_F(TextTest, NamesFollowRenames) {
    auto make_named = [](const char* name) {
        Buffer* b = make_buffer();
        select_buffer(b);
        uniquely_name_buffer(name);
        return b;
    };
    Buffer* a = make_named("a");
    Buffer* b = make_named("b");
    // After the rename the old name finds nothing, and the new name is found case-blind.
    set_buffer_name(a, "c");
    EXPECT_EQ(find_buffer("a"), nullptr);
    EXPECT_EQ(find_buffer("C"), a);
    // Both a and b are now named "c", so find_buffer returns whichever of them was selected last.
    set_buffer_name(b, "c");                 // two buffers of one name: recency decides
    select_buffer(a);
    EXPECT_EQ(find_buffer("c"), a);
    select_buffer(b);
    EXPECT_EQ(find_buffer("c"), b);
    Buffer* x = make_named("x");
    Buffer* x1 = make_named("x");
    Buffer* x2 = make_named("x");
    EXPECT_STREQ(x2->name, "x<2>");
    // Renaming x1 to "y" frees the suffix <1>, so the next "x" takes x<1> while x<2> still exists.
    set_buffer_name(x1, "y");                // "x<1>" is free again
    Buffer* again = make_named("x");
    EXPECT_STREQ(again->name, "x<1>");
    EXPECT_EQ(find_buffer("x<1>"), again);
    select_buffer(buf);
    // With a and b both deleted, no buffer named "c" is left.
    for (Buffer* d : {a, b, x, x1, x2, again}) delete_buffer(d);
    EXPECT_EQ(find_buffer("c"), nullptr);
}

TEST_F(TextTest, FindFileBuffer) {
    // Directory and file name are passed separately here, and the buffer takes the file name as
    // its own name.
    set_buffer_file("/home/u/src/", "Main.c");
    EXPECT_STREQ(CBuf->name, "Main.c");
    EXPECT_EQ(find_file_buffer("/home/u/src/Main.c"), buf);
    // File lookup is case-sensitive and the directory must match exactly: neither a parent nor a
    // subdirectory of it counts.
    EXPECT_EQ(find_file_buffer("/home/u/src/main.c"), nullptr) << "names that differ in case are other files";
    EXPECT_EQ(find_file_buffer("/home/u/main.c"), nullptr);
    EXPECT_EQ(find_file_buffer("/home/u/src/sub/main.c"), nullptr);
    // With a null second argument the first is a full path, split into dir, which keeps the
    // trailing slash, and file.
    set_buffer_file("/tmp/dir/file.txt", nullptr);
    EXPECT_STREQ(CBuf->dir, "/tmp/dir/");
    EXPECT_STREQ(CBuf->file, "file.txt");
}

TEST_F(TextTest, RecencyRing) {
    Buffer* a = buf;
    Buffer* b = make_buffer();
    // make_buffer links the new buffer in without selecting it.
    EXPECT_EQ(a->prev, b) << "a new buffer enters just before CBuf";
    // select_buffer returns 0 when the buffer is already current and 1 when it switched.
    EXPECT_EQ(select_buffer(a), 0) << "selecting the current buffer";
    EXPECT_EQ(CBuf, a);
    EXPECT_EQ(select_buffer(b), 1);
    EXPECT_EQ(CBuf, b);
    // Selecting moves a buffer to the front and the previously current one follows it, so next
    // runs from most to least recently selected: s, b, a after the next selection.
    EXPECT_EQ(b->next, a) << "the previous buffer comes second";
    Buffer* s = get_scratch_buffer();
    select_buffer(s);
    EXPECT_EQ(s->next, b);
    EXPECT_EQ(b->next, a);
    select_buffer(a);
    delete_buffer(b);
}

TEST_F(TextTest, OtherBuffer) {
    // The leading space makes this name internal, and buried carries BURIED; other_buffer passes
    // over both.
    Buffer* hidden = make_buffer();
    select_buffer(hidden);
    uniquely_name_buffer(" <internal>");
    Buffer* buried = make_buffer();
    select_buffer(buried);
    uniquely_name_buffer("buried");
    buried->flags |= BURIED;
    Buffer* plain = make_buffer();
    select_buffer(plain);
    uniquely_name_buffer("plain");
    select_buffer(buf);
    EXPECT_EQ(other_buffer(buf), plain);
    delete_buffer(plain);
    // With plain deleted, other_buffer falls back to the scratch buffer.
    EXPECT_EQ(other_buffer(buf), get_scratch_buffer()) << "only internal and buried buffers are left";
    delete_buffer(hidden);
    delete_buffer(buried);
}

TEST_F(TextTest, ModifiedFlag) {
    // set_buffer_text leaves the buffer unmodified, so the first insertion is what sets the flag.
    set_buffer_text("ab|");
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    ins('c');
    EXPECT_TRUE(CBuf->flags & BUFFER_MODIFIED);
    time_t t = CBuf->modified_time;
    EXPECT_NE(t, 0);
    // mark_buffer_modified(0) clears the flag without undoing the text change.
    mark_buffer_modified(0);
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
}

// ---- moving to lines -------------------------------------------------------

TEST_F(TextTest, GotoLineLeavesThePointWhereLineMotionDoes) {
    set_buffer_text("l1\nl2\nl3\nl4\nl5|");
    goto_line(4); // near: one line up, which ends at the end of the line
    EXPECT_EQ(dump_buffer(), "l1\nl2\nl3\nl4|\nl5");
    goto_line(2); // far above: from the top, down one line, to its start
    EXPECT_EQ(dump_buffer(), "l1\n|l2\nl3\nl4\nl5");
    goto_line(3); // nearer the end than the point: from the end, up two lines
    EXPECT_EQ(dump_buffer(), "l1\nl2\nl3|\nl4\nl5");
    goto_line(1);
    goto_line(2); // near below: down one line, to its start
    EXPECT_EQ(dump_buffer(), "l1\n|l2\nl3\nl4\nl5");
}

TEST_F(TextTest, GotoLineBounds) {
    set_buffer_text("l1\nl2\n\nl4\nl5|");
    struct { int n; int line; } cases[] = {
        {0, 1}, {1, 1}, {-5, 1}, {3, 3}, {2, 2}, {4, 4}, {5, 5}, {15, 5}, {1, 1}, {5, 5},
    };
    for (auto c : cases) {
        goto_line(c.n);
        EXPECT_EQ(LineNum, c.line) << "goto_line(" << c.n << ")";
        EXPECT_EQ(check_invariants(), "");
    }
}

// ---- mark and spot stacks --------------------------------------------------

TEST_F(TextTest, FiveMarksUseFourArrayEntriesAndOneAllocated) {
    set_buffer_text("abcdef|");
    for (int i = 0; i < 5; i++) {
        Point = i;
        push_mark();
    }
    // The first four marks fill mark_array; the fifth is allocated, so the top of the stack lies
    // outside the array.
    EXPECT_EQ(CBuf->mark_array_used, 4);
    EXPECT_EQ(count_marks(CBuf->marks), 5);
    Mark* top = CBuf->marks;
    EXPECT_TRUE(top < CBuf->mark_array || top >= CBuf->mark_array + 4);
    EXPECT_EQ(check_invariants(), "");
    // Pops return the point to each pushed offset in reverse order; mark_array_used stays 4 while
    // the allocated mark is popped, then drops by one per pop.
    for (int i = 4; i >= 0; i--) {
        EXPECT_EQ(pop_mark(1), 1);
        EXPECT_EQ(Point, i);
        EXPECT_EQ(CBuf->mark_array_used, i < 4 ? i : 4);
    }
    // An empty mark stack makes pop_mark return 0.
    EXPECT_EQ(pop_mark(1), 0);
}

TEST_F(TextTest, SpotsReturnThePoint) {
    set_buffer_text("ab\nc|d\nef");
    push_spot();
    goto_line(1);
    insert_text("xy\n", 3);
    EXPECT_EQ(pop_spot(), 1);
    EXPECT_EQ(dump_buffer(), "xy\nab\nc|d\nef");
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(pop_spot(), 0);
}

TEST_F(TextTest, GotoMarkOutsideTheVisiblePart) {
    set_buffer_text("a\nb|\nc");
    Mark above{CBuf->first_line, 0, 0, nullptr, 0};
    Mark below{CBuf->last_line, 1, 9, nullptr, 0};
    goto_mark(&above);
    EXPECT_EQ(LineNum, 1);
    EXPECT_EQ(Point, 0);
    goto_mark(&below);
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(Point, 1);
}

TEST_F(TextTest, DeleteBufferReleasesEverything) {
    Buffer* b = make_buffer();
    select_buffer(b);
    insert_text("one\ntwo\nthree\n", 14);
    // Six marks and six spots are left on b, so its marks outrun the four array entries.
    for (int i = 0; i < 6; i++) { push_mark(); push_spot(); }
    select_buffer(buf);
    delete_buffer(b);
    EXPECT_FALSE(buffer_exists(b));
    EXPECT_EQ(check_invariants(), ""); // the allocator count covers the freed lines
}

} // namespace
} // namespace mox
