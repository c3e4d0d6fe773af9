// The search engine (prepared keys, the two scanners) and the plain searches
// over buffer lines, as before/after dumps: "|" is the point.
#include "text_fixture.h"

#include "edit/search.h"
#include "qwel/casetab.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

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

// The first (forward) or right-most (backward) start where the key equals
// the text, byte by byte or through the upper-case table.
int plain_scan(const std::vector<unsigned char>& text, const std::string& key, int dir, int cs) {
    const unsigned char* up = qwel::Upper_Case_Table;
    int n = static_cast<int>(key.size()), len = static_cast<int>(text.size());
    int found = -1;
    for (int i = 0; i + n <= len; i++) {
        int j = 0;
        while (j < n && (cs ? text[i + j] == static_cast<unsigned char>(key[j])
                            : up[text[i + j]] == up[static_cast<unsigned char>(key[j])]))
            j++;
        if (j < n) continue;
        found = i;
        if (dir > 0) break;
    }
    return found;
}

// Every text length around the 16-byte blocks and the key lengths, over a
// few bytes (two case pairs, a newline, 0xE9/0xC9) so that near misses are
// common. Each text is a heap block of its own exact size, so a read past
// either end shows under the address sanitizer.
TEST(SearchEngine, ScannersAgreeWithAPlainComparison) {
    qwel::init_case_tables();
    const unsigned char alphabet[] = {'a', 'A', 'b', 'B', 'a', 'b', '\n', 0xE9, 0xC9, 'x'};
    unsigned seed = 12345;
    auto rnd = [&seed](unsigned m) {
        seed ^= seed << 13; seed ^= seed >> 17; seed ^= seed << 5;
        return seed % m;
    };
    int tried = 0, matched = 0;
    for (int len = 0; len <= 70; len++) {
        for (int rep = 0; rep < 12; rep++) {
            std::vector<unsigned char> text(static_cast<size_t>(len));
            unsigned width = rep < 4 ? 3 : sizeof alphabet;  // rep < 4: only a, A, b
            for (auto& c : text) c = alphabet[rnd(width)];
            for (int n = 1; n <= 20; n++) {
                std::string key;
                if (rep % 2 && n <= len) {  // a piece of the text: found at least once
                    int at = static_cast<int>(rnd(static_cast<unsigned>(len - n + 1)));
                    key.assign(reinterpret_cast<const char*>(text.data()) + at, static_cast<size_t>(n));
                } else {
                    for (int i = 0; i < n; i++) key += static_cast<char>(alphabet[rnd(width)]);
                }
                for (int dir : {1, -1}) {
                    for (int cs : {0, 1}) {
                        SearchKey k;
                        ASSERT_EQ(prepare_search_key(reinterpret_cast<const unsigned char*>(key.data()), n, dir, cs, &k), n);
                        const unsigned char* hit = find_key(text.data(), text.data() + len, &k);
                        int got = hit ? static_cast<int>(hit - text.data()) : -1;
                        int want = plain_scan(text, key, dir, cs);
                        tried++;
                        matched += want >= 0;
                        ASSERT_EQ(got, want) << "len " << len << " key [" << key << "] dir " << dir << " cs " << cs;
                    }
                }
            }
        }
    }
    EXPECT_GT(matched, tried / 4);  // the table is not all misses
}

// define_case can pair bytes so that a class holds three bytes, or so that
// upper(lower(c)) is not upper(c). Ignoring case still means: equal through
// the upper-case table; no skip may be 0 for a byte that is not a candidate,
// which would stop the scan in place.
TEST(SearchEngine, UnevenCasePairs) {
    qwel::init_case_tables();
    unsigned char up[256], low[256];
    memcpy(up, qwel::Upper_Case_Table, sizeof up);
    memcpy(low, qwel::Lower_Case_Table, sizeof low);
    qwel::define_case('A', 'b');  // lower(A) = b, upper(b) = A
    qwel::define_case('C', 'b');  // upper(b) = C now; lower(A) is still b
    const std::string longer(40, '-');
    struct Row { std::string text, key; int dir, want; const char* shows; };
    const Row rows[] = {
        {"xbbb", "A", 1, -1, "b is not a candidate for A"},
        {"bbba", "A", 1, 3, "a still is"},
        {"bbba", "A", -1, 3, "backward"},
        {longer + "bbbb", "A", 1, -1, "b is not a candidate in the block scan"},
        {"xxb", "c", 1, 2, "b, c and C all have the upper-case form C"},
        {longer + "b" + longer, "c", 1, 40, "a class of three bytes, long text"},
        {"bx" + longer, "c", -1, 0, "a class of three bytes, backward"},
        {longer + "Ab", "aC", 1, 40, "two classes in one key"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        EXPECT_EQ(scan(r.text, r.key, r.dir, 0), r.want);
    }
    memcpy(qwel::Upper_Case_Table, up, sizeof up);
    memcpy(qwel::Lower_Case_Table, low, sizeof low);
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
