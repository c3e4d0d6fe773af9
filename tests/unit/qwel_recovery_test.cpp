// Running out of memory inside scripts: for every n, the n-th allocation of
// the text store fails inside an intrinsic called from nested script
// functions, from a switch and from a nested evalfile; after the recovery
// the main loop does (restart_interpreter), the interpreter's state is back
// at its start and functions can be defined, redefined and called again.
// The walk runs in a child process of its own, with LeakSanitizer on when
// the build has AddressSanitizer, so anything the jumps left unreleased fails
// the test.
#include "text_fixture.h"

#include "edit/buflist.h"
#include "main/library.h"
#include "main/qwel_glue.h"
#include "qwel/internal.h"
#include "text/line.h"
#include "text/recovery.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace mox {
namespace {

using namespace qwel;

// What the recovery must bring back to its start value; "" when all is.
std::string state_left() {
    std::string r;
    auto check = [&r](bool ok, const char* what) {
        if (!ok) r += std::string(what) + " ";
    };
    check(Q.run.call_depth == 0, "call_depth");
    check(Q.run.active_blocks == 0, "active_blocks");
    check(Q.run.frame_pointer == Locals, "frame_pointer");
    check(Q.run.user_blocks == Q.run.top_user_blocks, "user_blocks");
    check(Q.run.exit_block == nullptr, "exit_block");
    check(Q.run.error_block_count == 0, "error_block_count");
    check(Q.run.trace_depth == 0, "trace_depth");
    check(Q.lex.load_ctx == nullptr, "load_ctx");
    check(Q.lex.push_back_count == 0, "push_back_count");
    check(Q.comp.block_depth == 0, "block_depth");
    check(Q.comp.defining == 0, "defining");
    check(Q.comp.top_count == 0, "top_count");
    check(Q.comp.graveyard_count == 0, "graveyard_count");
    check(Q.parse.name_count == 0, "name_count");
    check(Q.parse.parse_depth == 0, "parse_depth");
    check(Q.parse.captures.empty(), "captures");
    return r;
}

void drop_stack() {
    Object o;
    while (stack_depth() > 0) {
        pop_object(&o);
        free_object(&o);
    }
}

// Functions that hold strings in locals, in a switch and in an error block
// while the innermost one inserts into the buffer, and a nested file that
// calls them again. The lines are long, so each takes an allocation of its
// own rather than a place in a shared slab.
const char* const Script =
    "define ins(s) { variable t = s; loop (6) t = strcat(t, t); t = strcat(t, \"\\nline\\n\");"
    "  insert(t); insert(t); }"
    "define mid(s) { variable u = strcat(s, s); switch (u) { case u: ins(u); } }"
    "define top(s) { ERROR_BLOCK { _clear_error(); } mid(strcat(s, \"-\")); }"
    "define loads() { variable v = \"held\"; variable r = evalfile(\"nested\"); }"
    "top(\"abc\"); loads();";
const char* const Nested = "define inner() { top(\"nested\"); } inner();";

// Defines, redefines and calls; the integer it leaves shows the second
// definition ran.
const char* const After =
    "define k(a) { variable s = strcat(a, \"1\"); return strlen(s); }"
    "define k(a) { variable s = strcat(a, \"22\"); return strlen(s); }"
    "k(\"x\");";

void walk() {
    char dir[] = "/tmp/mox-recovery.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string nested = std::string(dir) + "/nested.qw";
    FILE* f = fopen(nested.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(Nested, f);
    fclose(f);
    snprintf(MOX_LIBRARY, sizeof MOX_LIBRARY, "%s", dir);
    ASSERT_TRUE(init_interpreter());
    int jumps = 0;
    for (int n = 1;; n++) {
        ASSERT_LT(n, 200);
        setbuf("*recovery*");
        erase_buffer();
        clear_errors();
        bool jumped = false;
        text_alloc_fail_at(n);
        try {
            eval(Script);
        } catch (const RecoveryJump&) {
            jumped = true;
        }
        text_alloc_fail_at(0);
        restart_interpreter(1);   // what the main loop does after the jump
        clear_errors();
        drop_stack();
        EXPECT_EQ(state_left(), "") << "allocation " << n;
        eval(After);
        int v = 0;
        EXPECT_EQ(Error_Code, 0) << "allocation " << n;
        EXPECT_EQ(pop_integer(&v), 0);
        EXPECT_EQ(v, 3) << "allocation " << n;
        EXPECT_EQ(state_left(), "") << "allocation " << n << ", after the second script";
        clear_errors();
        drop_stack();
        if (!jumped) break;   // the script needed fewer than n allocations
        jumps++;
    }
    EXPECT_GE(jumps, 3);
    unlink(nested.c_str());
    rmdir(dir);
}

// Runs the walk in a child with leak checking on; the walk itself is the
// disabled test below, which the child runs alone.
TEST_F(TextTest, RecoveryThroughScriptCallsLeavesNothingBehind) {
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
        execl("/proc/self/exe", "unit_tests", "--gtest_filter=TextTest.DISABLED_RecoveryWalk",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walk failed or leaked (see above), status " << status;
}

TEST_F(TextTest, DISABLED_RecoveryWalk) { walk(); }

} // namespace
} // namespace mox
