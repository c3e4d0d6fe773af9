// Undo: the designed record rules (merging, groups, the modified flag, the
// messages) and randomized exactness: random edit sequences undone to the
// byte, and sequences longer than the ring losing only their oldest records.
#include "text_fixture.h"

#include "text/line.h"
#include "edit/rect.h"
#include "text/region.h"
#include "edit/buflist.h"
#include "text/undo.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace mox {
namespace {

// Every undo test starts with undo enabled on the fixture's buffer.
struct UndoTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        CBuf->flags |= UNDO_ENABLED;
    }
    // What the main loop does between two key commands.
    void command_boundary() { mark_undo_boundary(CBuf); }
    // Unlike dump_buffer, this gives the bare text with no point marker.
    std::string text() {
        std::string s;
        for (Line* l = CBuf->first_line; l; l = l->next) s.append(reinterpret_cast<char*>(line_text(l)), static_cast<size_t>(l->len));
        return s;
    }
    // Fills the buffer without leaving undo records, unmodified.
    void start_with(const char* picture) {
        // Undo is off while the picture is loaded and any ring is freed, so the first undoable
        // record is the test's own; clearing the modified flag makes the starting text the
        // unmodified state.
        CBuf->flags &= ~UNDO_ENABLED;
        set_buffer_text(picture);
        free_undo(CBuf);
        CBuf->flags |= UNDO_ENABLED;
        mark_buffer_modified(0);
    }
};

TEST_F(UndoTest, TypingMergesUpTo33CharactersPerRecord) {
    start_with("|");
    // Each character is its own command, yet typing merges: 40 characters give a record of 33 and
    // one of 7, so two undos empty the buffer.
    for (int i = 0; i < 40; i++) {
        command_boundary();
        ins('a' + i % 26);
    }
    command_boundary();
    std::string typed = text();
    ASSERT_EQ(undo(), 1);
    EXPECT_EQ(text(), typed.substr(0, 33)) << "the last 7 characters";
    EXPECT_STREQ(MESSAGE_BUFFER, "Undo!");
    ASSERT_EQ(undo(), 1);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED) << "the first change was reversed";
    EXPECT_EQ(undo(), 0);
    EXPECT_STREQ(Error_Message, "No more undo information.");
}

TEST_F(UndoTest, ForwardDeletionComesBackWithOneUndo) {
    start_with("|abcdefghijklmnopqrstuvwxyz");
    command_boundary();
    // Twenty characters deleted forward by one call come back with a single undo.
    delete_chars(20);
    command_boundary();
    EXPECT_EQ(text(), "uvwxyz");
    undo();
    EXPECT_EQ(text(), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(UndoTest, DeletionMergedIntoTheLastCommandsRecordComesBackWithIt) {
    start_with("|abcdefghij");
    command_boundary();
    delete_chars(2); // a record of 2 bytes, still open
    command_boundary();
    delete_chars(3); // 6 of 8 bytes: merged into the first command's record
    command_boundary();
    EXPECT_EQ(text(), "fghij");
    undo();
    EXPECT_EQ(text(), "abcdefghij") << "the merged bytes belong to the older group";
}

TEST_F(UndoTest, TypedNewlineIsOneRecordAndUndoJoins) {
    start_with("ab|cd\nef");
    command_boundary();
    insert_text("\n", 1);
    command_boundary();
    EXPECT_EQ(dump_buffer(), "ab\n|cd\nef");
    undo();
    EXPECT_EQ(text(), "abcd\nef");
    EXPECT_EQ(Max_LineNum, 2);
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
}

TEST_F(UndoTest, ModifiedFlagClearsOnlyWhenTheFirstChangeIsReversed) {
    start_with("|xyz");
    command_boundary();
    // The second insertion goes to Point 3 in "1xyz", away from the first, so it cannot merge and
    // the two are separate records; only undoing the older one clears the flag.
    ins('1');
    command_boundary();
    Point = 3;
    ins('2');
    command_boundary();
    undo();
    EXPECT_TRUE(CBuf->flags & BUFFER_MODIFIED);
    undo();
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    EXPECT_EQ(text(), "xyz");
}

TEST_F(UndoTest, Messages) {
    start_with("|x");
    // No edit has been made, so the buffer has no ring yet.
    undo();
    EXPECT_STREQ(Error_Message, "No more undo information.") << "no ring yet";
    clear_errors();
    CBuf->flags &= ~UNDO_ENABLED;
    EXPECT_EQ(undo(), 0);
    EXPECT_STREQ(Error_Message, "Undo not enabled for this buffer.");
    clear_errors();
    // On a read-only buffer with undo enabled, undo returns 1 yet reports the read-only error.
    CBuf->flags |= UNDO_ENABLED | READ_ONLY;
    EXPECT_EQ(undo(), 1);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    CBuf->flags &= ~READ_ONLY;
}

TEST_F(UndoTest, DisablingUndoStopsRecordingButKeepsTheRing) {
    start_with("|x");
    // a is recorded, giving "ax"; b, typed while undo is off, gives "abx" with no record but the
    // ring stays; undo then removes only the a at offset 0.
    ins('a');
    command_boundary();
    CBuf->flags &= ~UNDO_ENABLED;
    ins('b');
    ASSERT_NE(CBuf->undo, nullptr);
    CBuf->flags |= UNDO_ENABLED;
    Point = 1;
    undo();
    EXPECT_EQ(text(), "bx") << "only the recorded insertion is reversed";
}

TEST_F(UndoTest, ChangeOutsideTheNarrowedPartIsNotUndone) {
    start_with("|1\n2\n3\n4\n5\n");
    command_boundary();
    ins('x'); // on line 1
    command_boundary();
    goto_line(3);
    push_mark();
    goto_line(4);
    narrow();
    undo();
    EXPECT_STREQ(Error_Message, "Next undo lies outside visible buffer.");
    EXPECT_EQ(text(), "3\n4");
    clear_errors();
    widen();
    EXPECT_EQ(text(), "x1\n2\n3\n4\n5\n");
    undo();
    EXPECT_EQ(text(), "1\n2\n3\n4\n5\n");
}

TEST_F(UndoTest, OldestRecordsAreLostWhenTheRingIsFull) {
    start_with("|");
    // Each split starts a record of its own: 2010 of them overflow the ring.
    for (int i = 0; i < 2010; i++) {
        insert_text("\n", 1);
        command_boundary();
    }
    int undone = 0;
    // Undo goes on while the newest record's low type byte is nonzero; with 2010 splits it stops
    // after UNDO_RING_SIZE of them.
    while (CBuf->undo->last->type & 0xFF) {
        ASSERT_EQ(undo(), 1);
        undone++;
    }
    EXPECT_EQ(undone, UNDO_RING_SIZE);
    EXPECT_EQ(Max_LineNum, 11) << "the 10 oldest splits stay";
    EXPECT_EQ(undo(), 0);
    EXPECT_STREQ(Error_Message, "No more undo information.");
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(UndoTest, ErasingTheBufferDropsTheHistory) {
    start_with("|abc");
    ins('x');
    // erase_buffer frees the ring, so nothing from before it can be undone.
    erase_buffer();
    EXPECT_EQ(CBuf->undo, nullptr);
    undo();
    EXPECT_STREQ(Error_Message, "No more undo information.");
}

// ---- randomized exactness ----------------------------------------------------

struct Random_Editor {
    std::mt19937 rng;
    explicit Random_Editor(unsigned seed) : rng(seed) {
        // No paste or rectangle text from an earlier run: each seed alone
        // gives the same edits.
        for (Buffer** b : {&Paste_Buffer, &Rect_Buffer}) {
            // Paste_Buffer and Rect_Buffer are deleted so that yank and insert_rect begin from
            // nothing for every seed.
            if (*b) delete_buffer(*b);
            *b = nullptr;
        }
    }
    // Returns 0 to n - 1, or 0 when n is not positive.
    int pick(int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::string random_text(int max) {
        static const char alphabet[] = "abcxyz \t\n";
        std::string s;
        int n = 1 + pick(max);
        // sizeof alphabet - 1 leaves out the terminating NUL, so one of the 9 characters is
        // picked.
        for (int i = 0; i < n; i++) s += alphabet[pick(sizeof alphabet - 1)];
        return s;
    }
    // Length without the trailing newline, so a random point never lands after a line's newline.
    static int line_end() {
        int n = CLine->len;
        if (n > 0 && CLine->data[n - 1] == '\n') n--;
        return n;
    }
    void random_point() {
        // A line from 1 to Max_LineNum, then a column from 0 to the line end inclusive.
        goto_line(1 + pick(Max_LineNum));
        Point = pick(line_end() + 1);
    }
    void random_region() {
        // The mark is left at the first random point and the point moved to a second, so the
        // region can run either way.
        random_point();
        push_mark();
        random_point();
    }
    // One edit, as one command would make it.
    std::vector<int> kinds; // the edits made, for failure reports
    std::string history() const {
        std::string s;
        for (int k : kinds) s += std::to_string(k) + " ";
        return s;
    }
    void edit() {
        // Sixteen kinds; kinds 0 and 1 both insert one character, so single typing comes up twice
        // as often.
        int kind = pick(16);
        kinds.push_back(kind);
        switch (kind) {
        case 0: case 1: random_point(); ins("abc\t "[pick(5)]); break;
        case 2: random_point(); { std::string t = random_text(12); insert_text(t.data(), static_cast<int>(t.size())); } break;
        case 3: random_point(); delete_chars(1 + pick(20)); break;
        case 4: random_point(); delete_in_line(1 + pick(6)); break;
        case 5: random_point(); insert_text("\n", 1); break;
        case 6: random_point(); delete_newline(); break;
        case 7: random_region(); kill_region(); break;
        case 8: random_region(); del_region(); break;
        case 9: random_point(); yank(); break;
        // kill_rect and copy_rect fill Rect_Buffer, which kind 12 later inserts.
        case 10: random_region(); pick(2) ? kill_rect() : copy_rect(); break;
        case 11: random_region(); pick(2) ? open_rect() : blank_rect(); break;
        case 12: random_point(); insert_rect(); break;
        case 13: random_point(); replace_char("xyz\t"[pick(4)]); break;
        case 14: random_point(); replace(pick(2) ? "a" : "b ", pick(2) ? "XY" : ""); break;
        case 15:
            // An edit made while narrowed, widened again before the next command.
            random_region();
            // The edits happen only when narrow succeeds, and widen runs before the command
            // boundary, so the records the narrowed edits make are undone later with the whole
            // buffer visible.
            if (narrow()) {
                random_point();
                std::string t = random_text(6);
                insert_text(t.data(), static_cast<int>(t.size()));
                if (pick(2)) { random_point(); delete_chars(1 + pick(4)); }
                widen();
            }
            break;
        }
        // Marks pushed by this edit are popped until none are left, and messages from edits that
        // failed are cleared so the undo loop's empty Error_Message check sees only undo's own.
        while (pop_mark(0)) {}
        clear_errors();
    }
};

// Index of the newest record within the ring's records array.
static int ring_index(const Undo_Ring* u) { return static_cast<int>(u->last - u->records); }

TEST_F(UndoTest, RandomEditSequencesUndoExactly) {
    // Each of the 200 seeds makes its own twelve random lines and 100 edits.
    for (unsigned seed = 1; seed <= 200; seed++) {
        SCOPED_TRACE(seed);
        Random_Editor ed(seed);
        std::string initial;
        for (int i = 0; i < 12; i++) initial += ed.random_text(10) + "\n";
        start_with(initial.c_str());
        for (int op = 0; op < 100; op++) {
            ed.edit();
            ASSERT_EQ(check_invariants(), "") << "op " << op;
            command_boundary();
        }
        ASSERT_NE(CBuf->undo, nullptr);
        ASSERT_NE(text(), initial);
        // first still at records[0] means the ring never wrapped, so every record back to the
        // start can be undone.
        ASSERT_EQ(CBuf->undo->first, CBuf->undo->records) << "the sequence must fit in the ring";
        // Undo group by group down to the beginning. (A group need not end at
        // a command's text: typing and forward deletion merged into the
        // previous command's record come back with that command's group.)
        while (CBuf->undo->last->type & 0xFF) {
            ASSERT_EQ(undo(), 1);
            ASSERT_STREQ(Error_Message, "") << "edits: " << ed.history();
            ASSERT_EQ(check_invariants(), "");
        }
        EXPECT_EQ(text(), initial) << "edits: " << ed.history();
        EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
        EXPECT_EQ(undo(), 0);
        clear_errors();
    }
}

TEST_F(UndoTest, SequenceLongerThanTheRingLosesOnlyItsOldestRecords) {
    for (unsigned seed = 100; seed < 104; seed++) {
        SCOPED_TRACE(seed);
        Random_Editor ed(seed);
        std::string initial;
        for (int i = 0; i < 12; i++) initial += ed.random_text(10) + "\n";
        start_with(initial.c_str());
        // The # insertion is record number 1; records counts every record started since.
        ins('#'); // the ring's first record
        command_boundary();
        // For each command: the text before it, the number of the first record
        // it started, and whether it merged into the record before that.
        struct Step { std::string before; long first_record; bool merged; };
        std::vector<Step> steps;
        long records = 1; // records started so far
        auto run = [&](bool split_only) {
            Undo_Ring* u = CBuf->undo;
            // The newest record and its index are saved so that the command's effect on the ring
            // can be measured afterwards.
            Undo_Record last_before = *u->last;
            int index_before = ring_index(u);
            Step s{text(), records, false};
            if (split_only) {
                ed.random_point();
                insert_text("\n", 1);
            } else {
                ed.edit();
            }
            // Records the command started, counted forward across wrap-around: from index
            // UNDO_RING_SIZE - 2 to index 1 is 3.
            int advanced = (ring_index(u) - index_before + UNDO_RING_SIZE) % UNDO_RING_SIZE;
            Undo_Record& old = u->records[index_before];
            // merged is true when the record that was newest before the command has changed
            // afterwards.
            s.merged = advanced == 0 ? memcmp(&old, &last_before, sizeof old) != 0
                                     : memcmp(&old, &last_before, sizeof old) != 0;
            records += advanced;
            steps.push_back(s);
            command_boundary();
        };
        while (records < 3 * UNDO_RING_SIZE) run(false);
        // Pad with splits (one fresh record each) until the oldest record the
        // ring keeps is the first record of a command that merged nothing.
        auto aligned = [&]() -> const Step* {
            // Number of the oldest record the ring still holds.
            long oldest = records - UNDO_RING_SIZE;
            for (const Step& s : steps)
                if (s.first_record == oldest && !s.merged) return &s;
            return nullptr;
        };
        int pads = 0;
        // Each split adds exactly one record and moves the oldest kept record on by one, until it
        // is the first record of a command that merged nothing; padding stops after 5000 splits.
        while (!aligned() && pads < 5000) { run(true); pads++; }
        const Step* from = aligned();
        ASSERT_NE(from, nullptr);
        // Undoing every kept record reverses that command and all after it, leaving the text as it
        // was before the command.
        std::string expected = from->before;
        while (CBuf->undo->last->type & 0xFF) {
            ASSERT_EQ(undo(), 1);
            ASSERT_STREQ(Error_Message, "");
            ASSERT_EQ(check_invariants(), "");
        }
        EXPECT_EQ(text(), expected);
        // Once the kept records are used up, undo reports that nothing is left.
        EXPECT_EQ(undo(), 0);
        EXPECT_STREQ(Error_Message, "No more undo information.");
        clear_errors();
    }
}

} // namespace
} // namespace mox
