// The search engine (prepared keys, the two scanners) and the plain searches
// over buffer lines, as before/after dumps: "|" is the point.
#include "text_fixture.h"

#include "edit/search.h"

#include <functional>
#include <string>

namespace mox {
namespace {

// Scans text for key; -1 when not found, else the offset of the match.
int scan(const std::string& text, const std::string& key, int dir, int cs) {
    SearchKey k;
    if (prepare_search_key(key.c_str(), dir, cs, &k) < 1) return -2;
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* hit = find_key(s, s + text.size(), &k);
    return hit ? static_cast<int>(hit - s) : -1;
}

TEST(SearchEngine, SkipTableFollowsTheDirection) {
    SearchKey k;
    ASSERT_EQ(prepare_search_key("abca", 1, 1, &k), 4);
    EXPECT_EQ(k.skip['a'], 0);  // the last byte
    EXPECT_EQ(k.skip['b'], 2);
    EXPECT_EQ(k.skip['c'], 1);
    EXPECT_EQ(k.skip['z'], 4);  // absent bytes keep the length
    ASSERT_EQ(prepare_search_key("abca", -1, 1, &k), 4);
    EXPECT_EQ(k.skip['a'], 0);  // the first position of a
    EXPECT_EQ(k.skip['b'], 1);
    EXPECT_EQ(k.skip['c'], 2);
    ASSERT_EQ(prepare_search_key("aB", 1, 0, &k), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(k.key), "AB");
    EXPECT_EQ(k.skip['b'], 0);
    EXPECT_EQ(k.skip['B'], 0);
    EXPECT_EQ(k.skip['a'], 1);
    EXPECT_EQ(prepare_search_key("", 1, 0, &k), 0);
}

TEST(SearchEngine, Scanners) {
    struct Row { const char* text; const char* key; int dir; int cs; int want; const char* shows; };
    const Row rows[] = {
        {"xxabcxxabc", "abc", 1, 1, 2, "forward finds the first"},
        {"xxabcxxabc", "abc", -1, 1, 7, "backward finds the right-most"},
        {"abababc", "ababc", 1, 1, 2, "overlapping prefix"},
        {"abababc", "abab", -1, 1, 2, "backward right-most overlapping"},
        {"ab", "abc", 1, 1, -1, "stretch shorter than the key"},
        {"xABCx", "abc", 1, 0, 1, "case ignored"},
        {"xaBcx", "ABC", -1, 0, 1, "case ignored backward"},
        {"xABCx", "abc", 1, 1, -1, "case respected"},
        {"\xc9t\xe9", "\xe9", 1, 0, 0, "0xE9 finds 0xC9"},
        {"\xd7", "\xf7", 1, 0, -1, "0xF7 does not find 0xD7"},
        {"aaaaaaaab", "aab", 1, 0, 6, "repeated bytes"},
        {"baaaaaaaa", "baa", -1, 0, 0, "repeated bytes backward"},
        {"abc\n", "c\n", 1, 1, 2, "a key may end in the newline"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(scan(r.text, r.key, r.dir, r.cs), r.want);
    }
}

TEST(SearchEngine, KeyLengthLimit) {
    SearchKey k;
    std::string key(255, 'k');
    EXPECT_EQ(prepare_search_key(key.c_str(), 1, 1, &k), 255);
    std::string text = "xx" + key + "yy";
    EXPECT_EQ(scan(text, key, 1, 1), 2);
    std::string longer(256, 'k');
    clear_errors();
    EXPECT_EQ(prepare_search_key(longer.c_str(), 1, 1, &k), -1);
    clear_errors();
}

struct Case {
    const char* before;
    std::function<int()> search;
    int result;
    const char* after;
    const char* shows;
};

const Case cases[] = {
    {"ab|cabc\n", [] { return search_lines("cab", 1, 0); }, 3, "ab|cabc\n", "a match at the point is found"},
    {"abc|abc\n", [] { return search_lines("abc", -1, 0); }, 3, "|abcabc\n", "backward skips a match starting at the point"},
    {"ab|cd\n", [] { return search_lines("bcd", -1, 0); }, 3, "a|bcd\n", "backward finds a match running past the point"},
    {"abc\n|abc\n", [] { return search_lines("abc", -1, 0); }, 3, "|abc\nabc\n", "backward from column 0 starts on the previous line"},
    {"|ab\ncd\nxy", [] { return search_lines("xy", 1, 0); }, 2, "ab\ncd\n|xy", "across lines"},
    {"|ab\ncd\n", [] { return search_lines("cd", 1, 1); }, 0, "|ab\ncd\n", "ffind stays on the line"},
    {"ab\ncd|\n", [] { return search_lines("ab", -1, 1); }, 0, "ab\ncd|\n", "bfind stays on the line"},
    {"|ab\ncd\n", [] { return search_lines("b\n", 1, 0); }, 2, "a|b\ncd\n", "a key ending in newline matches a line end"},
    {"|ab\ncd\n", [] { return search_lines("b\nc", 1, 0); }, 0, "|ab\ncd\n", "a match never spans lines"},
    {"|ab\n", [] { return search_lines("", 1, 0); }, 0, "|ab\n", "an empty key finds nothing"},
    {"|x\nABC\n", [] { return search_lines("abc", 1, 0); }, 3, "x\n|ABC\n", "case ignored by default"},
    {"a|b\nab\nab\n", [] { return bol_search("a", 1); }, 1, "ab\n|ab\nab\n", "bol_fsearch skips the current line"},
    {"|ab\nab\n", [] { return bol_search("a", 1); }, 1, "|ab\nab\n", "bol_fsearch from column 0 tests the current line"},
    {"a|b\nx\n", [] { return bol_search("", 1); }, 1, "ab\n|x\n", "an empty key matches the next line"},
    {"ab\nx|y\n", [] { return bol_search("AB", -1); }, 1, "|ab\nxy\n", "bol_bsearch ignoring case"},
    {"ab\n|xy\n", [] { return bol_search("xy", -1); }, 0, "ab\n|xy\n", "bol_bsearch from column 0 starts above"},
    {"ab\n|xy", [] { return bol_search("xyz", 1); }, 0, "ab\n|xy", "the line must be as long as the key"},
    {"|ab\nab\n", [] { return bol_search("ab\n", 1); }, 1, "|ab\nab\n", "the newline is part of the line"},
};

TEST_F(TextTest, PlainSearches) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        int line = LineNum;
        int r = c.search();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(check_invariants(), "");
        if (!r) {
            EXPECT_EQ(LineNum, line);
        }
        clear_errors();
    }
}

TEST_F(TextTest, SearchKeepsLineNumbers) {
    set_buffer_text("|a\nb\nc\nkey\nd\n");
    ASSERT_EQ(search_lines("key", 1, 0), 3);
    EXPECT_EQ(LineNum, 4);
    ASSERT_EQ(search_lines("a", -1, 0), 1);
    EXPECT_EQ(LineNum, 1);
    ASSERT_EQ(bol_search("d", 1), 1);
    EXPECT_EQ(LineNum, 5);
    EXPECT_EQ(check_invariants(), "");
}

} // namespace
} // namespace mox
