// Minibuffer reads driven by a scripted command step: the answer and the
// default, abort, a read inside a read, the window ring during and after a
// read, completion (one, several and no candidates, the list window, cycling
// with spaces, command names, directories), yes/no questions and the history.
#include "text_fixture.h"

#include "edit/editcmds.h"
#include "edit/motion.h"
#include "main/stubs.h"
#include "mini/completion.h"
#include "mini/history.h"
#include "mini/minibuf.h"
#include "platform/files.h"
#include "edit/buflist.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <unistd.h>

namespace mox {
namespace {

using Step = std::function<void()>;

// Script queue shared by the helpers below. Helpers only append and scripted_step takes from the
// front, so a test queues every key before calling read, and the read consumes them in order.
std::deque<Step> Steps;

// Runs the next scripted step as the dispatcher would run a command; an empty
// script aborts, so a test can never hang.
void scripted_step() {
    // Keyboard_Quit works as an abort, which ends the read with a null answer instead of waiting
    // for input that will never come.
    if (Steps.empty()) {
        Keyboard_Quit = 1;
        return;
    }
    // The step is copied and popped before it runs, so a step that starts a nested read sees the
    // queue without itself.
    Step s = Steps.front();
    Steps.pop_front();
    s();
}

// Runs a command the way the dispatcher would. LAST_CHAR is set first for commands such as
// self_insert_cmd that read it, and Last_Command_Function is recorded afterwards as the previous
// command for the next step.
void command(int key, int (*cmd)()) {
    Steps.push_back([key, cmd] {
        LAST_CHAR = key;
        cmd();
        Last_Command_Function = reinterpret_cast<const void*>(cmd);
    });
}

// One self_insert_cmd per byte, with the byte as an unsigned key value.
void type(const std::string& s) {
    for (char c : s) command(static_cast<unsigned char>(c), self_insert_cmd);
}
// Tab and space both run mini_complete and differ only in LAST_CHAR; up and down run the line
// motions, which walk the history in the minibuffer.
void tab() { command('\t', mini_complete); }
void space() { command(' ', mini_complete); }
void ret() { command('\r', exit_mini); }
void up() { command(0, previous_line_cmd); }
void down() { command(0, next_line_cmd); }
// Sets only Keyboard_Quit and runs no command.
void abort_read() { Steps.push_back([] { Keyboard_Quit = 1; }); }
// Queues assertions that run inside the read while the minibuffer is active.
void check(const Step& s) { Steps.push_back(s); }

// Turns an answer into a std::string and frees it; a null answer becomes "<null>".
std::string take(char* s) {
    if (!s) return "<null>";
    std::string r = s;
    free(s);
    return r;
}

struct MiniTest : TextTest {
    // With an 80 by 25 screen and windows from row 2, one window of known size remains. The hook
    // makes reads run queued steps instead of reading the keyboard.
    void SetUp() override {
        TextTest::SetUp();
        drop_windows();
        SCREEN_WIDTH = 80;
        SCREEN_HEIGHT = 25;
        TOP_WINDOW_ROW = 2;
        window_set_buffer(CBuf);
        init_minibuffer();
        Mini_Command_Step = scripted_step;
        Steps.clear();
        Last_Command_Function = nullptr;
    }
    void TearDown() override {
        Steps.clear();
        Mini_Command_Step = nullptr;
        drop_windows();
        // Removes a completion list that a failing test may have left behind.
        if (Buffer* c = find_buffer("*Completions*")) delete_buffer(c);
        TextTest::TearDown();
    }
    // The answer, or "<null>"; errors and quits are cleared afterwards.
    static std::string read(const char* prompt, const char* dflt = nullptr, const char* initial = nullptr) {
        std::string r = take(read_from_minibuffer(prompt, dflt, initial));
        EXPECT_TRUE(Steps.empty()) << "steps left over";
        // Cleared so that an abort in one case cannot end the next read.
        Keyboard_Quit = 0;
        return r;
    }
};

TEST_F(MiniTest, AnswerDefaultAndAbort) {
    struct {
        const char* what;
        const char* dflt;
        const char* initial;
        std::function<void()> keys;
        const char* answer;
    } cases[] = {
        {"typed text", nullptr, nullptr, [] { type("abc"); ret(); }, "abc"},
        {"initial text is edited", nullptr, "ab", [] { type("c"); ret(); }, "abc"},
        {"an empty line gives the default", "dflt", nullptr, [] { ret(); }, "dflt"},
        {"a typed line wins over the default", "dflt", nullptr, [] { type("x"); ret(); }, "x"},
        {"abort gives null", "dflt", nullptr, [] { type("x"); abort_read(); }, "<null>"},
        {"Return in the minibuffer runs exit_mini", nullptr, nullptr, [] { type("n"); command('\r', newline); }, "n"},
    };
    for (auto& c : cases) {
        c.keys();
        EXPECT_EQ(read("Name:", c.dflt, c.initial), c.answer) << c.what;
    }
}

TEST_F(MiniTest, PromptAndWindowRingDuringAndAfterARead) {
    Window* before = MWindow;
    Buffer* current = CBuf;
    check([] {
        // The default is appended to the prompt: "Name: (default: x y) " is 21 columns, and with
        // no text yet the cursor stands in column 22, just after it.
        EXPECT_EQ(Mini_Prompt, "Name: (default: x y) ");
        EXPECT_EQ(prompt_columns(), 21);
        EXPECT_TRUE(is_message_window(MWindow));
        EXPECT_EQ(CBuf, Minibuffer);
        EXPECT_EQ(Mini_Buffer, Minibuffer);
        EXPECT_EQ(MINIBUFFER_ACTIVE, 1);
        EXPECT_EQ(nwindows(), 2);
        EXPECT_EQ(what_column(), 22); // the prompt's columns come before the text
    });
    // An empty line returns the default "x y", and the windows, buffer and minibuffer state are
    // back as before.
    ret();
    EXPECT_EQ(read("Name:", "x y"), "x y");
    EXPECT_EQ(MWindow, before);
    EXPECT_EQ(CBuf, current);
    EXPECT_EQ(nwindows(), 1);
    EXPECT_EQ(Mini_Buffer, nullptr);
    EXPECT_EQ(MINIBUFFER_ACTIVE, 0);
    EXPECT_EQ(Mini_Prompt, "");
    EXPECT_EQ(minibuffer_text(), "");
    EXPECT_FALSE(Minibuffer->flags & BUFFER_MODIFIED);
}

TEST_F(MiniTest, ASecondReadInsideAReadGivesNullAndLeavesTheFirstAlone) {
    set_completion_list("one,two");
    type("o");
    check([] {
        // The inner read returns null and leaves the outer text "o" untouched. The Tab that
        // follows still completes from the outer list, giving "one", even though completion
        // functions were set inside.
        set_completion_functions(first_buffer_name, next_buffer_name);
        EXPECT_EQ(take(read_from_minibuffer("Inner:", "d", "zzz")), "<null>");
        EXPECT_TRUE(is_message_window(MWindow));
        EXPECT_EQ(minibuffer_text(), "o");
    });
    tab(); // still the list of the outer read
    ret();
    EXPECT_EQ(read("Outer:"), "one");
}

struct BufferNames : MiniTest {
    // Creates three buffers and selects the test buffer again, so completion runs over buffer
    // names.
    void SetUp() override {
        MiniTest::SetUp();
        for (const char* n : {"alpha1", "alpha2", "beta"}) {
            setbuf(n);
        }
        select_buffer(buf);
        set_completion_functions(first_buffer_name, next_buffer_name);
    }
    void TearDown() override {
        select_buffer(buf);
        for (const char* n : {"alpha1", "alpha2", "beta"})
            if (Buffer* b = find_buffer(n)) delete_buffer(b);
        MiniTest::TearDown();
    }
};

TEST_F(BufferNames, SeveralCandidatesListedUntilReturn) {
    Window* before = MWindow;
    type("AL");
    tab();
    check([] {
        // "AL" is extended to the common prefix "alpha", ignoring case. Several candidates open a
        // third, buried *Completions* window listing alpha2 before alpha1.
        EXPECT_EQ(minibuffer_text(), "alpha"); // case ignored for buffer names
        EXPECT_EQ(nwindows(), 3);
        EXPECT_TRUE(is_message_window(MWindow));
        EXPECT_EQ(CBuf, Minibuffer);
        Buffer* c = find_buffer("*Completions*");
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->flags & BURIED);
        std::string text;
        for (Line* l = c->first_line; l; l = l->next) text.append(reinterpret_cast<char*>(line_text(l)), l->len);
        EXPECT_EQ(text, "!!! Use Page Up/Down keys to scroll this window. !!!\nalpha2\nalpha1\n");
    });
    type("1");
    ret();
    // Taken before the read: the buffer the window shows going in.
    Buffer* shown = MWindow->buffer;
    EXPECT_EQ(read("Switch to buffer:"), "alpha1");
    EXPECT_EQ(nwindows(), 1);
    EXPECT_EQ(CBuf, buf);
    EXPECT_EQ(MWindow, before); // the window layout is back as it was
    EXPECT_EQ(MWindow->top, 2);
    EXPECT_EQ(MWindow->rows, 22);
    EXPECT_EQ(shown, buf);
    EXPECT_EQ(find_buffer("*Completions*"), nullptr);
}

TEST_F(BufferNames, WithTwoWindowsTheListBorrowsTheOtherOne) {
    ASSERT_EQ(split_window(), 1);
    Window* other = MWindow->next;
    sw2buf("beta");
    Window* mine = MWindow;
    // Two switches prove the ring order: other follows mine, and one more step comes back.
    other_window();
    ASSERT_EQ(MWindow, other);
    other_window();
    ASSERT_EQ(MWindow, mine);
    set_completion_functions(first_buffer_name, next_buffer_name);
    type("alpha");
    tab();
    // With two windows the list borrows the other window instead of splitting, and afterwards that
    // window shows buf again.
    check([other] {
        EXPECT_EQ(nwindows(), 3);
        EXPECT_STREQ(other->buffer->name, "*Completions*");
    });
    ret();
    // Tab only reached the common prefix, and Return accepts the text as it stands.
    EXPECT_EQ(read("Switch to buffer:"), "alpha");
    EXPECT_EQ(nwindows(), 2);
    EXPECT_EQ(MWindow, mine);
    EXPECT_STREQ(MWindow->buffer->name, "beta");
    EXPECT_EQ(other->buffer, buf);
}

TEST_F(BufferNames, OneCandidateThenSoleCompletion) {
    type("b");
    tab();
    check([] {
        EXPECT_EQ(minibuffer_text(), "beta");
        EXPECT_STREQ(MESSAGE_BUFFER, "");
    });
    // A second Tab on a complete sole candidate only reports it.
    tab();
    check([] { EXPECT_STREQ(MESSAGE_BUFFER, "[Sole Completion.]"); });
    ret();
    EXPECT_EQ(read("Switch to buffer:"), "beta");
    EXPECT_EQ(nwindows(), 1);
}

TEST_F(BufferNames, NoCandidate) {
    type("zz");
    tab();
    // With no match the text stays, and Return still accepts it as typed.
    check([] {
        EXPECT_STREQ(Error_Message, "No Match!");
        EXPECT_EQ(minibuffer_text(), "zz");
    });
    ret();
    EXPECT_EQ(read("Switch to buffer:"), "zz");
}

TEST_F(MiniTest, SpacesCycleThroughTheCandidates) {
    set_completion_list("apple,banana,apricot");
    type("ap");
    // The first space stops at the common prefix "ap". Later spaces cycle through the matches
    // apple and apricot in list order, skip banana and wrap around.
    space(); // completes to the common prefix
    check([] { EXPECT_EQ(minibuffer_text(), "ap"); });
    space();
    check([] { EXPECT_EQ(minibuffer_text(), "apple"); });
    space();
    check([] { EXPECT_EQ(minibuffer_text(), "apricot"); });
    space();
    check([] { EXPECT_EQ(minibuffer_text(), "apple"); }); // wraps around
    ret();
    EXPECT_EQ(read("Fruit:"), "apple");
    EXPECT_EQ(nwindows(), 1); // spaces never show the list
}

TEST_F(MiniTest, CommandNamesTakeDashesForUnderscores) {
    set_completion_functions(first_command_name, next_command_name);
    // Dashes typed here match underscores, so "kill-b" completes to "kill_buffer".
    type("kill-b");
    tab();
    ret();
    EXPECT_EQ(read("Command:"), "kill_buffer");
}

TEST_F(MiniTest, TabWithoutCompletionInsertsATab) {
    set_completion_functions(nullptr, nullptr);
    type("a");
    tab();
    ret();
    EXPECT_EQ(read("Text:"), "a\t");
}

TEST_F(MiniTest, ADirectoryCompletesToItsContents) {
    char tmpl[] = "/tmp/mini-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = std::string(tmpl) + "/";
    ASSERT_EQ(mkdir((dir + "sub").c_str()), 1);
    // Two files inside sub and one beside it, so "su" matches only the directory and a second Tab
    // lists x1 and x2.
    for (const char* f : {"sub/x1", "sub/x2", "other"}) fclose(fopen((dir + f).c_str(), "w"));

    set_completion_functions(find_first_file, find_next_file);
    type("su");
    tab();
    check([dir] { EXPECT_EQ(minibuffer_text(), dir + "sub/"); });
    tab();
    check([dir] {
        EXPECT_EQ(minibuffer_text(), dir + "sub/x");
        EXPECT_EQ(nwindows(), 3);
    });
    type("2");
    ret();
    // The initial text is the directory, so typed text is appended to it.
    EXPECT_EQ(read("Find file:", nullptr, dir.c_str()), dir + "sub/x2");
    EXPECT_EQ(nwindows(), 1);
    system(("rm -rf " + std::string(tmpl)).c_str());
}

TEST_F(MiniTest, YesOrNo) {
    type("yes");
    ret();
    // get_yes_no gives 1 for "yes", 0 for "no" and -1 on abort.
    EXPECT_EQ(get_yes_no("Really"), 1);
    type("no");
    ret();
    EXPECT_EQ(get_yes_no("Really"), 0);
    abort_read();
    EXPECT_EQ(get_yes_no("Really"), -1);
    Keyboard_Quit = 0;

    // Anything but the exact lower-case words asks again.
    type("Yes");
    ret();
    // Runs inside the repeated question. clear_errors keeps the error from affecting the next
    // answer.
    check([] {
        EXPECT_STREQ(Error_Message, "yes or no!");
        EXPECT_EQ(Mini_Prompt, "Really? (yes or no) ");
        clear_errors();
    });
    type("no");
    ret();
    EXPECT_EQ(get_yes_no("Really"), 0);
}

// History is kept per prompt, so the answer to "Another prompt:" is never recalled under "Hist:".
TEST_F(MiniTest, HistoryRecallsEarlierAnswersOfTheSameKind) {
    for (const char* a : {"first", "second"}) {
        type(a);
        ret();
        read("Hist:");
    }
    type("other");
    ret();
    read("Another prompt:");

    type("draft");
    up();
    check([] { EXPECT_EQ(minibuffer_text(), "second"); });
    up();
    check([] { EXPECT_EQ(minibuffer_text(), "first"); });
    up(); // nothing older
    check([] { EXPECT_EQ(minibuffer_text(), "first"); });
    down();
    down();
    // Moving down past the newest entry brings back the unfinished text.
    check([] { EXPECT_EQ(minibuffer_text(), "draft"); }); // the text being edited comes back
    up();
    ret();
    EXPECT_EQ(read("Hist:"), "second");
    // Recalling and giving an answer again keeps one copy, as the newest.
    EXPECT_EQ(history_size("prompt:Hist:"), 2);
}

TEST_F(MiniTest, HistoryKeepsAHundredAnswers) {
    // 105 answers a0 to a104, with MAX_HISTORY kept. That leaves a5 as the oldest, reached by 100
    // steps up from the new line.
    for (int i = 0; i < 105; i++) {
        type("a" + std::to_string(i));
        ret();
        read("Many:");
    }
    EXPECT_EQ(history_size("prompt:Many:"), MAX_HISTORY);
    for (int i = 0; i < 100; i++) up();
    check([] { EXPECT_EQ(minibuffer_text(), "a5"); });
    ret();
    EXPECT_EQ(read("Many:"), "a5");
}

} // namespace
} // namespace mox
