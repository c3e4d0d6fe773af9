// Running out of memory in the text store: for every n, making the n-th
// allocation fail abandons the edit at the recovery point with the designed
// message, and leaves the text store consistent.
#include "text_fixture.h"

#include "text/recovery.h"
#include "text/line.h"

#include <cstring>
#include <functional>

namespace mox {
namespace {

// One edit: the start picture, the edit to run under a failing allocation, and its name for the
// trace.
struct Edit {
    const char* start;
    std::function<void()> run;
    const char* name;
};

// Seven edits; the final count expects at least one failing allocation from each of them.
const Edit edits[] = {
    {"ab|cd\nef\n", [] { insert_text("xy\nzw\n\nq", 8); }, "insert text with newlines"},
    {"a|\n\nb", [] { insert_text("\n\n", 2); }, "split blank lines"},
    {"|\n\n", [] { ins('x'); }, "type into a shared blank line"},
    {"ab|\ncd\n", [] { delete_chars(3); }, "join lines"},
    {"|\n\n\nz", [] { delete_chars(3); }, "join blank lines"},
    {"abcdefg|\nhijklmn\n", [] { delete_chars(1); }, "join lines into a longer text"},
    {"ab|cd", [] { insert_char_n('x', 200); }, "grow a line"},
};

TEST_F(TextTest, EveryAllocationFailureReachesTheRecoveryPoint) {
    int failures = 0;
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        // n counts up, and the n-th allocation of the edit fails. The buffer is rebuilt from the
        // start picture each time, and the loop stops at the first n the edit gets through.
        for (int n = 1;; n++) {
            set_buffer_text(e.start);
            // A few positions that must follow the edit, or stay valid.
            push_spot();
            text_eob();
            push_spot();
            text_bob();
            push_mark();
            Mark* here = CBuf->spots->next;
            goto_mark(here);
            ASSERT_EQ(check_invariants(), "");
            clear_errors();
            std::string before = dump_buffer();
            bool jumped = false;
            // Arms the failure. It is reset to 0 before the checks, so they run with allocation
            // working.
            text_alloc_fail_at(n);
            try {
                e.run();
            } catch (const RecoveryJump&) {
                jumped = true;
            }
            text_alloc_fail_at(0);
            EXPECT_EQ(check_invariants(), "") << "failing allocation " << n << " " << dump_buffer();
            // No jump: the edit needed fewer than n allocations, finished, and left no message.
            if (!jumped) {
                EXPECT_EQ(Error_Message[0], 0);
                break; // the edit needed fewer than n allocations
            }
            failures++;
            EXPECT_EQ(Error_Code, 1);
            auto starts = [](const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; };
            // Only these two messages count as the designed failure reports.
            bool designed = starts(Error_Message, "Malloc Error in make_line: requested size: ") ||
                            starts(Error_Message, "remake_line: realloc error!, size = ");
            EXPECT_TRUE(designed) << Error_Message;
            // Removes the spots and marks, so the next round starts with none.
            while (pop_spot()) {}
            while (pop_mark(0)) {}
            // Stops a runaway loop if an edit never gets through.
            ASSERT_LT(n, 100);
        }
    }
    EXPECT_GE(failures, 7);
}

// A failed growth throws RecoveryJump, reports the size asked for, and leaves the line and the
// point as they were.
TEST_F(TextTest, FailedLineGrowthKeepsTheLine) {
    set_buffer_text("abc|def");
    text_alloc_fail_at(1);
    EXPECT_THROW(insert_char_n('x', 100), RecoveryJump);
    text_alloc_fail_at(0);
    EXPECT_STREQ(Error_Message, "remake_line: realloc error!, size = 108");
    EXPECT_EQ(dump_buffer(), "abc|def");
}

TEST_F(TextTest, FailedMakeLineReportsTheRequestedSize) {
    set_buffer_text("abc|def");
    text_alloc_fail_at(1);
    EXPECT_THROW(make_line(10), RecoveryJump);
    text_alloc_fail_at(0);
    // make_line puts its own request, 10, into the message.
    EXPECT_STREQ(Error_Message, "Malloc Error in make_line: requested size: 10.");
    EXPECT_EQ(check_invariants(), "");
}

} // namespace
} // namespace mox
