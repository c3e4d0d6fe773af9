// Pattern searches over buffer lines and the operations on the last match, as
// before/after dumps: "|" is the point, "^" the mark.
#include "text_fixture.h"
#include "scoped.h"

#include "edit/search.h"

#include "qwel/regex.h"

#include <functional>
#include <unistd.h>
#include <random>
#include <string>

namespace mox {
namespace {

// Returns the text of group n of the last match, read through regexp_nth_match. "<refused>" stands
// for a zero return, so a test can tell a refusal from an empty group, and a null pointer is read
// as the empty string.
std::string nth(int n) {
    const unsigned char* s;
    int len;
    if (!regexp_nth_match(n, &s, &len)) return "<refused>";
    return std::string(reinterpret_cast<const char*>(s ? s : reinterpret_cast<const unsigned char*>("")),
                       static_cast<size_t>(len));
}

// One row: the buffer picture, a search to run, the value it must return, the picture after it,
// and what the row shows. When the result is 0 the line number is checked as well.
struct Case {
    const char* before;
    std::function<int()> run;
    int result;
    const char* after;
    const char* shows;
};

// First row worked through: count_\([0-9]+\) matches "count_12" at column 3, eight bytes long, so
// the result is 9 and the point moves to the match start. Backward, the point is the limit: from
// "a1 a2 a3| a4" (point 8) start 7 is tried and fails, then start 6 matches "a3", giving 2 + 1 =
// 3.
const Case cases[] = {
    {"|ab count_12 x\n", [] { return re_search_keep_point("count_\\([0-9]+\\)", 1); }, 9, "ab |count_12 x\n",
     "the result is the match length plus one"},
    {"a|bc\n", [] { return re_search_keep_point("x*", 1); }, 1, "a|bc\n", "an empty match at the point"},
    {"ab\n|cd\nef", [] { return re_search_keep_point("z.", 1); }, 0, "ab\n|cd\nef", "a failure puts the point back"},
    {"ab\n|cd\nef", [] { return re_search_keep_point("z.", -1); }, 0, "ab\n|cd\nef", "backward too"},
    {"a1 a2 a3| a4\n", [] { return re_search_keep_point("a[0-9]", -1); }, 3, "a1 a2 |a3 a4\n",
     "backward: the right-most match starting before the point"},
    {"xx\nab|c\n", [] { return re_search_keep_point("[a-c]+", -1); }, 2, "xx\na|bc\n",
     "backward: the right-most start wins, the match ends at the point"},
    {"xx ab\n|c\n", [] { return re_search_keep_point("ab$", -1); }, 3, "xx |ab\nc\n",
     "backward from column 0 starts at the end of the previous line"},
    {"a|b\nab\n", [] { return re_search_keep_point("^a", 1); }, 2, "ab\n|ab\n", "an anchored pattern skips the rest of the line"},
    {"ab\n|ab\n", [] { return re_search_keep_point("^a", -1); }, 2, "|ab\nab\n", "anchored backward from column 0"},
    {"|a\nb\nKEY1\n", [] { return re_search_keep_point("key\\d", 1); }, 5, "a\nb\n|KEY1\n", "case ignored by default"},
    {"|abc\nxyz\n", [] { return re_search_keep_point("y", 1); }, 2, "abc\nx|yz\n", "a plain pattern"},
    {"|\n", [] { return re_search_keep_point("\\)", 1); }, 0, "|\n", "a pattern that does not compile"},
};

TEST_F(TextTest, PatternSearches) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        // The line number from before the search; a failed search must restore it along with the
        // point, which the picture alone cannot show.
        int line = LineNum;
        EXPECT_EQ(c.run(), c.result);
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(check_invariants(), "");
        if (!c.result) {
            EXPECT_EQ(LineNum, line);
        }
        // Clears the compile error of the last row, so no row starts with a message left from the
        // one before.
        clear_errors();
    }
}

// The backward search tries starts from the point down one at a time; it
// must find what trying each start with the whole pattern finds.
TEST_F(TextTest, BackwardSearchMatchesTheStartByStartDefinition) {
    // The patterns take in word edges, a back-reference, an empty match, an end-of-line anchor and
    // bounded repetition.
    const char* patterns[] = {"a", "ab*", "\\<b", "b\\>", "[ab]+c?", "\\(a\\)\\1", "x*", "a.b", "\\d+$", "c\\{2,3\\}"};
    // A fixed seed keeps the 300 rounds the same on every run, so a failure can be replayed from
    // its trace.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; round++) {
        std::string line;
        int n = static_cast<int>(rng() % 12);
        // Lines of 0 to 11 bytes drawn from the six characters of "abc 1_", so words, digits and
        // spaces all occur.
        for (int i = 0; i < n; i++) line += "abc 1_"[rng() % 6];
        const char* pat = patterns[rng() % (sizeof patterns / sizeof patterns[0])];
        int point = n ? static_cast<int>(rng() % (n + 1)) : 0;
        SCOPED_TRACE(line + " / " + pat + " / " + std::to_string(point));
        // The definition: the first start q from point - 1 down at which a
        // match of text [q, point) is found.
        unsigned char code[qwel::REGEXP_CODE_SIZE];
        // The reference compiles the same pattern straight through qwel, case-insensitive like
        // re_search_keep_point's default.
        qwel::Regexp r{};
        r.pattern = pat;
        r.code = code;
        r.code_size = sizeof code;
        r.case_sensitive = 0;
        ASSERT_EQ(qwel::regexp_compile(&r), 0);
        int want = -1, want_len = 0;
        const char* d = line.data();
        // If the whole text before the point has no match, no start is tried and want stays -1.
        // Otherwise starts go from point - 1 down. begin[0] is relative to d + q, so q + begin[0]
        // is the buffer column. At point 0 no start is tried at all.
        if (qwel::regexp_match(d, point, &r))
            for (int q = point - 1; q >= 0; q--)
                if (qwel::regexp_match(d + q, point - q, &r)) {
                    want = q + r.begin[0];
                    want_len = r.length[0];
                    break;
                }
        // A newline is appended so the line ends like the table's lines, and the point is then set
        // directly to the drawn column.
        set_buffer_text((line + "\n").c_str());
        Point = point;
        int got = re_search_keep_point(pat, -1);
        if (want < 0) {
            EXPECT_EQ(got, 0);
        } else {
            // As in the table, a hit returns the match length plus one and leaves the point on the
            // match start.
            EXPECT_EQ(got, want_len + 1);
            EXPECT_EQ(Point, want);
        }
    }
}

TEST_F(TextTest, CompileFailureReports) {
    set_buffer_text("|ab\n");
    EXPECT_EQ(re_search_keep_point("\\)", 1), 0);
    EXPECT_STREQ(Error_Message, "Unable to compile pattern.");
}

TEST_F(TextTest, LineNumbersFollowPatternSearches) {
    set_buffer_text("|a\nb1\nc\nd2\n");
    ASSERT_EQ(re_search_keep_point("[a-z]\\d", 1), 3);
    EXPECT_EQ(LineNum, 2);
    // A hit leaves the point on the match start; moving it past "b1" makes the next forward search
    // go on to d2.
    Point = 2;
    ASSERT_EQ(re_search_keep_point("[a-z]\\d", 1), 3);
    EXPECT_EQ(LineNum, 4);
    ASSERT_EQ(re_search_keep_point("^a", -1), 2);
    EXPECT_EQ(LineNum, 1);
}

TEST_F(TextTest, CaseFoldedLiteralInACaseSensitiveSearch) {
    // "\C" folds the rest of the pattern; its required literal is stored in
    // upper case and must not make a case-sensitive pre-search miss.
    Scoped<int> respect_case(CASE_SEARCH, 1);
    set_buffer_text("|x\nhello world\n");
    // "\CHELLO w" matches "hello w", seven bytes, so the result is 8. The plain "HELLO" that
    // follows finds nothing, since with CASE_SEARCH at 1 only the \C pattern folds case.
    EXPECT_EQ(re_search_keep_point("\\CHELLO w", 1), 8);
    EXPECT_EQ(dump_buffer(), "x\n|hello world\n");
    EXPECT_EQ(re_search_keep_point("HELLO", 1), 0);
}

TEST_F(TextTest, SearchFileWithACaseFoldedLiteral) {
    char path[] = "/tmp/mox-search-file-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "one\nhello world\nHELLO WORLD\n";
    // sizeof text - 1 leaves out the terminating NUL.
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    // pushed is static so the captureless lambda can reach it, and it is zeroed here because a
    // static keeps its value between runs.
    static int pushed;
    pushed = 0;
    auto count = [](const unsigned char*, int) { pushed++; return 1; };
    {
        Scoped<int> respect_case(CASE_SEARCH, 1);
        // With case respected, the \C pattern takes both hello lines and the plain pattern only
        // the lower-case one.
        EXPECT_EQ(search_file(path, "\\Chello w", 0, count), 2);
        EXPECT_EQ(search_file(path, "hello w", 0, count), 1);
    }
    EXPECT_EQ(search_file(path, "hello w", 1, count), 1);
    // 2 + 1 + 1: the callback ran once for each line counted in the three returns.
    EXPECT_EQ(pushed, 4);
    unlink(path);
}

TEST_F(TextTest, ReplaceMatchExpandsGroups) {
    set_buffer_text("|x count_42; y\n");
    ASSERT_EQ(re_search_keep_point("count_\\(\\d+\\)", 1), 9);
    // Group 1 is "42"; group 0, group 2 and group 10 all read as empty text, not as a refusal.
    EXPECT_EQ(nth(1), "42");
    EXPECT_EQ(nth(0), "");
    EXPECT_EQ(nth(2), "");
    EXPECT_EQ(nth(10), "");
    ASSERT_EQ(replace_match("<\\&> \\1\\\\\\q\n!", 0), 1);
    EXPECT_EQ(dump_buffer(), "x <count_42> 42\\!|; y\n");
    EXPECT_EQ(check_invariants(), "");
}

TEST_F(TextTest, ReplaceMatchTextAndMarks) {
    // With literal set, the replacement goes in as written. A mark at the match end (column 5,
    // second row) ends on the match start, column 2. A mark after the match shifts by the length
    // change: 4 - 3 = 1 column in the third row.
    const struct {
        const char* before; const char* pattern; const char* replacement; int literal;
        const char* after; const char* shows;
    } rows[] = {
        {"|ab cd\n", "c.", "\\1&", 1, "ab \\1&|\n", "a literal replacement keeps backslashes and &"},
        {"|a bcd^ e\n", "bcd", "XY", 0, "a ^XY| e\n", "a mark at the match end lands on its start"},
        {"|a bcd e^\n", "bcd", "XYZW", 0, "a XYZW| e^\n", "a mark after the match moves with the text"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.shows);
        set_buffer_text(r.before);
        ASSERT_GT(re_search_keep_point(r.pattern, 1), 0);
        ASSERT_EQ(replace_match(r.replacement, r.literal), 1);
        EXPECT_EQ(dump_buffer(), r.after);
        EXPECT_EQ(check_invariants(), "");
    }
}

TEST_F(TextTest, ReplaceMatchRefusals) {
    set_buffer_text("|ab\ncd");
    ASSERT_EQ(re_search_keep_point("cd", 1), 3);
    EXPECT_EQ(replace_match("x", 0), 0);  // reaches the end of the last line
    // After a refused replacement, the match registers refuse group lookups too.
    EXPECT_EQ(nth(1), "<refused>");
    set_buffer_text("|ab\ncd\n");
    ASSERT_EQ(re_search_keep_point("a", 1), 2);
    Point = 0;
    CLine = CLine->next;
    LineNum++;
    EXPECT_EQ(replace_match("x", 0), 1);  // the registers apply to the current line
    EXPECT_EQ(dump_buffer(), "ab\nx|d\n");
    set_buffer_text("|ab\n");
    ASSERT_EQ(re_search_keep_point("b", 1), 2);
    // A read-only buffer refuses with 0 and this message and keeps its text. The flag is cleared
    // again before the dump.
    CBuf->flags |= READ_ONLY;
    EXPECT_EQ(replace_match("x", 0), 0);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    CBuf->flags &= ~READ_ONLY;
    EXPECT_EQ(dump_buffer(), "a|b\n");
}

TEST_F(TextTest, ReplaceChars) {
    struct Row { const char* before; int n; const char* text; int preserve; int result; const char* after; };
    // With preserve on and equal lengths, letter case is copied byte by byte ("hElLo" turns
    // "WORLD" into "wOrLd"); with lengths 4 and 5 it is not. n counts bytes across a newline ("b",
    // "\n", "c") and stops at the buffer end (9 asked, 1 taken). The result is the inserted
    // length, or 0 for a negative n.
    const Row rows[] = {
        {"|Hello!\n", 5, "world", 1, 5, "World|!\n"},
        {"|HELLO\n", 5, "world", 1, 5, "WORLD|\n"},
        {"|hElLo\n", 5, "WORLD", 1, 5, "wOrLd|\n"},
        {"|Hello\n", 4, "world", 1, 5, "world|o\n"},
        {"|Hello\n", 5, "world", 0, 5, "world|\n"},
        {"a|b\ncd\n", 3, "XYZ", 0, 3, "aXYZ|d\n"},
        {"a|b", 9, "X", 0, 1, "aX|"},
        {"a|b", -1, "X", 0, 0, "a|b"},
        {"a|b", 0, "X", 0, 1, "aX|b"},
    };
    Scoped<int> preserve(REPLACE_PRESERVE_CASE);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.before);
        set_buffer_text(r.before);
        REPLACE_PRESERVE_CASE = r.preserve;
        EXPECT_EQ(replace_chars(r.n, r.text), r.result);
        EXPECT_EQ(dump_buffer(), r.after);
        EXPECT_EQ(check_invariants(), "");
    }
    REPLACE_PRESERVE_CASE = 0;
    set_buffer_text("|ab\n");
    CBuf->flags |= READ_ONLY;
    // Read-only: the call still returns 1, but the text stays unchanged and the message is set.
    EXPECT_EQ(replace_chars(1, "x"), 1);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    CBuf->flags &= ~READ_ONLY;
    EXPECT_EQ(dump_buffer(), "|ab\n");
}

} // namespace
} // namespace mox
