// Pattern compiler and matcher: a table of patterns against subjects, the
// compiler's pre-filters, the code layout of intervals, and the runaway
// protections (work budget, abort flag).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <string>

#include "qwel/casetab.h"
#include "scoped.h"
#include "qwel/qwel.h"
#include "qwel/regex.h"

using namespace qwel;

namespace {

// Collects what the matcher reports through the interpreter's error report.
std::string Reports;
void (*Saved_Hook)(const char*);
void collect(const char* text) { Reports += text; Reports += "\n"; }
void start_reports() {
    Reports.clear();
    Saved_Hook = Error_Hook;
    Error_Hook = collect;
}
std::string end_reports() {
    Error_Hook = Saved_Hook;
    Error_Code = 0;
    return Reports;
}

struct Compiled {
    unsigned char code[REGEXP_CODE_SIZE];
    Regexp r;
    int status;
    std::string text;
    Compiled(const std::string& pattern, int case_sensitive) : r{}, text(pattern) {
        r.pattern = text.c_str();
        r.code = code;
        r.code_size = REGEXP_CODE_SIZE;
        r.case_sensitive = case_sensitive;
        status = regexp_compile(&r);
    }
};

// "x": does not compile; "-": no match; else "begin,length" of the match,
// then "|begin,length" for each group that is set.
std::string run(const std::string& pattern, const std::string& subject, int cs) {
    Compiled c(pattern, cs);
    if (c.status != 0) return "x";
    const char* m = regexp_match(subject.data(), (int)subject.size(), &c.r);
    if (m == nullptr) return "-";
    EXPECT_EQ(m, subject.data() + c.r.begin[0]);
    std::string out = std::to_string(c.r.begin[0]) + "," + std::to_string(c.r.length[0]);
    for (int g = 1; g <= 9 && c.r.begin[g] >= 0; g++)
        out += "|" + std::to_string(c.r.begin[g]) + "," + std::to_string(c.r.length[g]);
    return out;
}

struct Case {
    const char* pattern;
    const char* subject;
    int cs;  // case_sensitive
    const char* want;
};

const Case cases[] = {
    // anchors
    {"^abc", "xabc", 1, "-"},
    {"^abc", "abcd", 1, "0,3"},
    {"abc$", "abc\n", 1, "0,3"},
    {"abc$", "xabc", 1, "1,3"},
    {"abc$", "abcd", 1, "-"},
    {"^$", "\n", 1, "0,0"},
    {"^$", "", 1, "0,0"},
    {"a^b", "a^b", 1, "0,3"},          // "^" not first: ordinary
    {"a$b", "a$b", 1, "0,3"},          // "$" not last: ordinary
    {"^", "xyz", 1, "0,0"},
    // any byte, sets
    {"a.c", "abc", 1, "0,3"},
    {"a.c", "a\nc", 1, "-"},
    {"[]x]", "]", 1, "0,1"},
    {"[]x]", "x", 1, "0,1"},
    {"[^a]", "a\n", 1, "-"},           // a negated set never matches newline
    {"[^a]", "ab", 1, "1,1"},
    {"[^]a]", "]ab", 1, "2,1"},
    {"[a-c]", "B", 0, "0,1"},          // ranges fold too
    {"[a-c]", "B", 1, "-"},
    {"[c-a]", "b", 1, "-"},            // reversed range: only the two ends
    {"[c-a]", "a", 1, "0,1"},
    {"[a\\]]", "]", 1, "0,1"},         // backslash escapes inside a set
    {"[\\t]", "\t", 1, "0,1"},
    {"[a-\\]", "\\", 1, "0,1"},        // byte after "-" literal: range a-\ is a,\ only
    {"[abc", "a", 1, "x"},             // set never closed
    // repetitions
    {"ab*c", "ac", 1, "0,2"},
    {"ab*c", "abbbc", 1, "0,5"},
    {"ab+c", "ac", 1, "-"},
    {"ab+c", "abbc", 1, "0,4"},
    {"ab?c", "abc", 1, "0,3"},
    {"ab?c", "ac", 1, "0,2"},
    {"ab?c", "abbc", 1, "-"},
    {"*a", "*a", 1, "0,2"},            // leading star is literal
    {"a**", "aa*", 1, "0,3"},          // second suffix is literal
    {"x.*y", "x1y2y", 1, "0,5"},       // greedy
    {"a*", "bbb", 1, "0,0"},
    {"a*", "", 1, "-"},                // no attempt at the end position
    // intervals
    {"a\\{2,3\\}", "a", 1, "-"},
    {"a\\{2,3\\}", "aa", 1, "0,2"},
    {"a\\{2,3\\}", "aaa", 1, "0,3"},
    {"a\\{2,3\\}", "aaaa", 1, "0,3"},
    {"a\\{2\\}", "aaaa", 1, "0,2"},
    {"a\\{2,\\}", "aaaaaaaaaa", 1, "0,10"},
    {"a\\{2,3\\}", "AA", 0, "0,2"},
    {"[ab]\\{2\\}c", "xbac", 1, "1,3"},
    {".\\{3\\}", "ab\ncdef", 1, "3,3"},  // interval on "." matches like the others
    {"\\d\\{2\\}", "a1b23", 1, "3,2"},
    {"\\{2\\}", "{2}", 1, "0,3"},      // no item: "\{" is a "{"
    {"a\\{x\\}", "a", 1, "x"},
    {"a\\{2", "aa", 1, "x"},
    {"a\\{2,x", "aa", 1, "x"},
    {"a\\{2,3", "aa", 1, "x"},
    {"a\\{256\\}", "a", 1, "x"},
    {"\\(ab\\)\\{2\\}", "abbab", 1, "0,3|0,3"},  // suffix after "\)" applies to b
    // groups and back-references
    {"\\(ab\\)\\1", "abab", 1, "0,4|0,2"},
    {"\\(a*\\)b\\1", "aabaa", 1, "0,5|0,2"},
    {"x\\(a*\\)b\\1", "xaaba", 1, "-"},
    {"\\(a\\)\\(b\\)\\2\\1", "zabba", 1, "1,4|1,1|2,1"},
    {"\\(ab\\)\\1", "abAB", 0, "-"},   // back-references compare exactly
    {"\\(a\\)\\1*x", "aaax", 1, "0,4|0,1"},
    {"\\(\\)\\1*x", "x", 1, "0,1|0,0"},  // repeated empty group does not hang
    {"\\1\\(a\\)", "aa", 1, "x"},
    {"\\(a\\(b\\)\\)", "ab", 1, "x"},
    {"\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)", "aaaaaaaaa", 1,
     "0,9|0,1|1,1|2,1|3,1|4,1|5,1|6,1|7,1|8,1"},
    {"\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)\\(a\\)", "aaaaaaaaaa", 1, "x"},
    {"a\\)", "a", 1, "x"},
    {"\\(a", "ab", 1, "0,1|0,0"},      // open group at the end: start set, length unsettled
    {"a\\", "a", 1, "x"},
    // digits, words
    {"\\d+", "", 1, "-"},
    {"\\d+", "123", 1, "0,3"},
    {"x\\d?", "xa", 1, "0,1"},
    {"x\\d?", "x5", 1, "0,2"},
    {"\\<the", "the", 1, "0,3"},
    {"\\<the", "a the", 1, "2,3"},
    {"\\<the", "other", 1, "-"},
    {"he\\>", "he ", 1, "0,2"},
    {"he\\>", "the", 1, "1,2"},
    {"he\\>", "hex", 1, "-"},
    {"\\<\xe9", "a\xe9", 1, "-"},      // 0xE9 is a word byte
    // case
    {"abc", "xABC", 0, "1,3"},
    {"\\Cabc", "ABC", 1, "0,3"},
    {"\\cabc", "ABC", 0, "-"},
    {"a\\Cb", "aB", 1, "0,2"},
    {"a\\Cb", "AB", 1, "-"},
    {"x*y\\Cz", "xxyZ", 1, "0,4"},
    {"\xe6", "\xc6", 0, "0,1"},
    // escapes
    {"a\\tb", "a\tb", 1, "0,3"},
    {"a\\nb", "a\nb", 1, "0,3"},
    {"\\e", "\x1b", 1, "0,1"},
    {"\\.", "a.", 1, "1,1"},
    {"\\*", "*", 1, "0,1"},
    {"\\[", "[", 1, "0,1"},
    {"\\\\", "\\", 1, "0,1"},
    // registers
    {"b", "abc", 1, "1,1"},
    {"\\(b*\\)c", "abbc", 1, "1,3|1,2"},
    {"a\\(x*\\)\\(y*\\)b", "ayyb", 1, "0,4|1,0|1,2"},
};

TEST(Regex, PatternTable) {
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.pattern, c.subject, c.cs), c.want)
            << "pattern \"" << c.pattern << "\" on \"" << c.subject << "\" case " << c.cs;
    }
}

TEST(Regex, TextWithNulBytes) {
    Compiled c("b.d", 1);
    std::string s("a\0b\0d", 5);
    EXPECT_EQ(regexp_match(s.data(), 5, &c.r), s.data() + 2);
}

struct Filter {
    const char* pattern;
    int cs;
    int is_plain, anchored, min_length, has_literal;
    const char* literal;
};

const Filter filters[] = {
    {"hello", 1, 1, 0, 5, 1, "hello"},
    {"Hello", 0, 1, 0, 5, 1, "Hello"},              // plain: as written
    {"*a", 1, 1, 0, 2, 1, "*a"},
    {"abcdefghijklmnopqrst", 1, 1, 0, 20, 1, "abcdefghijklmno"},
    {"^abc", 1, 0, 1, 3, 1, "abc"},
    {"abc$", 1, 0, 0, 3, 1, "abc"},
    {"a\\.b", 1, 0, 0, 3, 1, "a.b"},
    {"ab*c", 1, 0, 0, 2, 1, "a"},                   // copy stops at the repeated item
    {"x.yz", 1, 0, 0, 4, 1, "yz"},
    {"xy.zw", 1, 0, 0, 5, 1, "xy"},                 // first of equal runs
    {"a.b", 1, 0, 0, 3, 1, "b"},                    // no run of two: last single
    {"abc.*de", 0, 0, 0, 5, 1, "ABC"},              // upper-cased when case is ignored
    {"\\Cabc", 1, 0, 0, 3, 0, ""},                  // folded literal under respected case: none
    {".*", 1, 0, 0, 0, 0, ""},
    {"a?b?", 1, 0, 0, 0, 0, ""},
    {"a\\{3,5\\}", 1, 0, 0, 3, 0, ""},
    {"\\(ab\\)\\1", 1, 0, 0, 2, 1, "ab"},
    {"[abc]x\\d", 1, 0, 0, 3, 1, "x"},
};

TEST(Regex, CompilerPrefilters) {
    for (const Filter& f : filters) {
        Compiled c(f.pattern, f.cs);
        ASSERT_EQ(c.status, 0) << f.pattern;
        EXPECT_EQ(c.r.is_plain, f.is_plain) << f.pattern;
        EXPECT_EQ(c.r.anchored, f.anchored) << f.pattern;
        EXPECT_EQ(c.r.min_length, f.min_length) << f.pattern;
        EXPECT_EQ(c.r.has_literal, f.has_literal) << f.pattern;
        EXPECT_STREQ(c.r.literal, f.literal) << f.pattern;
    }
}

TEST(Regex, CompileFailurePosition) {
    EXPECT_EQ(Compiled("ab\\", 1).status, 3);
    EXPECT_EQ(Compiled("x\\)", 1).status, 2);
    EXPECT_NE(Compiled("[ab", 1).status, 0);
}

TEST(Regex, CodeLayoutOfIntervalAfterGroup) {
    // b\{2,4\} after the group closes: counts go after b's operand, before
    // the group's close item.
    Compiled c("\\(ab\\)\\{2,4\\}", 1);
    ASSERT_EQ(c.status, 0);
    const unsigned char want[] = {7, 1, 'a', 1 | 0x10, 'b', 2, 4, 8, 0};
    EXPECT_EQ(0, memcmp(c.code, want, sizeof want));
}

TEST(Regex, RegistersResetByCompile) {
    Compiled c("\\(a\\)\\(b\\)", 1);
    ASSERT_NE(regexp_match("ab", 2, &c.r), nullptr);
    EXPECT_EQ(c.r.begin[2], 1);
    c.r.pattern = "x";
    ASSERT_EQ(regexp_compile(&c.r), 0);
    for (int g = 1; g <= 9; g++) EXPECT_EQ(c.r.begin[g], -1);
}

TEST(Regex, CodeBufferLimit) {
    // Before the 254th literal the code holds 506 bytes (< 507): it fits;
    // before the 255th it holds 508: "Pattern large to be compiled."
    std::string fits(254, 'a');
    EXPECT_EQ(Compiled(fits, 1).status, 0);
    std::string too_long(255, 'a');
    start_reports();
    EXPECT_EQ(Compiled(too_long, 1).status, 255);
    EXPECT_NE(end_reports().find("Pattern large to be compiled."), std::string::npos);
    // A set that would not fit fails without a message.
    std::string set_late(240, 'a');
    set_late += "[xy]";
    start_reports();
    EXPECT_NE(Compiled(set_late, 1).status, 0);
    EXPECT_EQ(end_reports(), "");
}

TEST(Regex, MinLengthRejectsShortText) {
    Compiled c("abc", 1);
    EXPECT_EQ(regexp_match("abcdef", 2, &c.r), nullptr);  // only "ab" is handed over
}

TEST(Regex, CaseTablesDriveFolding) {
    Compiled before("\x80", 0);
    EXPECT_EQ(regexp_match("\x87", 1, &before.r), nullptr);
    define_case(0x80, 0x87);
    Compiled after("\x87", 0);  // stored as its upper form 0x80
    EXPECT_NE(regexp_match("\x80", 1, &after.r), nullptr);
    EXPECT_NE(regexp_match("\x87", 1, &after.r), nullptr);
    // put the tables back for the other tests
    Upper_Case_Table[0x87] = 0x87;
    Lower_Case_Table[0x80] = 0x80;
}

// ---- runaway protection ------------------------------------------------------

TEST(Regex, RepetitionChainsStayLinear) {
    // Without memory of failed continuations these take n^k steps. With it
    // the work grows with the text alone, however long the chain, and no
    // budget cuts a match short: doubling the text at most doubles the work.
    const char* patterns[] = {".*.*.*.*x", "a*a*a*a*a*b", "[a-z]*[a-z]*[a-z]*1", "\\(.*\\).*.*x$",
                              "a*a*a*a*a*a*a*a*a*a*b", "a*a*a*a*a*a*a*a*a*a*c"};
    long saved = Regexp_Budget_Base, saved_per_byte = Regexp_Budget_Per_Byte;
    Regexp_Budget_Base = 1000;   // a budget would refuse all of these
    Regexp_Budget_Per_Byte = 1;
    for (const char* p : patterns) {
        Compiled c(p, 1);
        ASSERT_EQ(c.status, 0);
        long steps[2];
        for (int k = 0; k < 2; k++) {
            std::string text(size_t(1) << (18 + k), 'a');
            text += "cab";
            start_reports();
            const char* m = regexp_match(text.data(), (int)text.size(), &c.r);
            EXPECT_EQ(end_reports(), "") << p;
            bool want = p[strlen(p) - 1] == 'b' || p[strlen(p) - 1] == 'c';
            EXPECT_EQ(m != nullptr, want) << p;
            steps[k] = Regexp_Last_Steps;
        }
        EXPECT_LE(steps[1], steps[0] * 5 / 2) << p;
    }
    // The chain of ten finds "ab" after a million "a"s followed by "c".
    std::string big(1 << 20, 'a');
    big += "cab";
    Compiled chain("a*a*a*a*a*a*a*a*a*a*b", 1);
    const char* m = regexp_match(big.data(), (int)big.size(), &chain.r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(chain.r.begin[0], 1 << 20 | 1);   // the "ab" after the "c"
    EXPECT_EQ(chain.r.length[0], 2);
    Regexp_Budget_Base = saved;
    Regexp_Budget_Per_Byte = saved_per_byte;
}

TEST(Regex, BackReferenceBlowUpIsRefused) {
    std::string big(20000, 'a');
    Compiled c("\\(.*\\)\\1x", 1);
    start_reports();
    EXPECT_EQ(regexp_match(big.data(), (int)big.size(), &c.r), nullptr);
    EXPECT_NE(end_reports().find("Pattern too complex."), std::string::npos);
}

TEST(Regex, AbortFlagStopsTheMatch) {
    std::atomic<int> quit{1};
    Regexp_Abort_Flag = &quit;
    std::string big(20000, 'a');
    Compiled c("\\(.*\\)\\1x", 1);
    start_reports();
    EXPECT_EQ(regexp_match(big.data(), (int)big.size(), &c.r), nullptr);
    EXPECT_EQ(end_reports(), "");  // no complaint: the user stopped it
    Regexp_Abort_Flag = nullptr;
}

}  // namespace
