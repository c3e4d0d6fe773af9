// The Qwel tokenizer, escapes, number parsing and the preprocessor's line
// decisions, as tables of cases.
#include <gtest/gtest.h>

#include "qwel/internal.h"

#include <string>
#include <vector>

using namespace qwel;

namespace {

// Calls extract_token repeatedly, advancing p, until it returns 0. keep is passed through
// unchanged, and each token must fit in the 256-byte buffer.
std::vector<std::string> tokens(const char* line, int keep = 0) {
    std::vector<std::string> out;
    char buf[256];
    const char* p = line;
    while (extract_token(&p, buf, keep)) out.emplace_back(buf);
    return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(QwelTokenizer, Tokens) {
    // Error_Code is cleared first so the check after the table shows that none of these lines
    // reported an error.
    Error_Code = 0;
    struct Case { const char* line; V want; const char* why; };
    const Case cases[] = {
        {"x++", {"++x"}, "postfix increment reaches the compiler as prefix"},
        {"count--;", {"--count", ";"}, "postfix decrement"},
        {"++", {"++"}, "a two-character ++ is not rewritten"},
        {"-5 - 5 -x", {"-5", "-", "5", "-", "x"}, "-5 is one token, - 5 two, -x two"},
        {"--x -= 1", {"--x", "-=", "1"}, "-- and -= start longer tokens"},
        {"a%b", {"a", "%", "b"}, "% is a delimiter (the parser ends the line there)"},
        {"f(a,b)*c/d", {"f", "(", "a", ",", "b", ")", "*", "c", "/", "d"}, "delimiters"},
        {"x=1", {"x=1"}, "= is not a delimiter"},
        {"'A' '\\n' '\\x41' '\\101' '\\d65'", {"65", "10", "65", "65", "65"}, "character constants"},
        {"\"a\\tb\" rest", {"\"a\tb\"", "rest"}, "string escapes decoded"},
        {"a\"b\"", {"a", "\"b\""}, "a quote ends a name"},
        {"  \t  \n", {}, "blank line"},
        {"case 1:", {"case", "1", ":"}, "colon is a delimiter"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.line), c.want) << c.why;
    EXPECT_EQ(Error_Code, 0);
    // With keep set to 1, the escape stays as a backslash and n instead of being decoded.
    EXPECT_EQ(tokens("\"a\\nb\"", 1), V{"\"a\\nb\""}) << "escapes kept while byte-compiling";
}

TEST(QwelTokenizer, Errors) {
    const char* bad[] = {"\"unterminated", "'a", "'", "\"ends in backslash\\"};
    for (const char* line : bad) {
        // Cleared for each line, so a failure in one case cannot satisfy the check for the next.
        Error_Code = 0;
        tokens(line);
        EXPECT_EQ(Error_Code, SYNTAX_ERROR) << line;
    }
    Error_Code = 0;
}

// Values are reduced to one byte. For example, octal 777 is 511, and 511 & 0xFF = 255; decimal
// d300 gives 300 & 0xFF = 44. An unknown escape such as q yields the character itself.
TEST(QwelTokenizer, Escapes) {
    struct Case { const char* text; int want; };
    const Case cases[] = {{"n", 10}, {"t", 9}, {"v", 11}, {"b", 8}, {"r", 13}, {"f", 12},
                          {"e", 27}, {"E", 27}, {"a", 7}, {"101", 65}, {"0", 0}, {"777", 255},
                          {"d065", 65}, {"d300", 44}, {"x41", 65}, {"xfF", 255}, {"\\", '\\'},
                          {"\"", '"'}, {"q", 'q'}};
    for (const Case& c : cases) {
        int ch;
        decode_escape(c.text, &ch);
        EXPECT_EQ(ch, c.want) << c.text;
    }
}

// Out-of-range values wrap modulo 2^32 without an error. For example, 2147483648 becomes INT_MIN,
// and 4294967297 = 2^32 + 1 becomes 1. "08" has a digit that is not octal.
TEST(QwelTokenizer, Integers) {
    struct Case { const char* text; int want; int error; };
    const Case cases[] = {
        {"12", 12, 0}, {"-12", -12, 0}, {"0x1F", 31, 0}, {"0X1e5", 485, 0}, {"017", 15, 0},
        {"0", 0, 0}, {"2147483647", 2147483647, 0}, {"2147483648", -2147483647 - 1, 0},
        {"4294967297", 1, 0}, {"0x", -1, SYNTAX_ERROR}, {"08", 0, SYNTAX_ERROR},
        {"0xg", 0, SYNTAX_ERROR}, {"12a", 12, SYNTAX_ERROR},
    };
    for (const Case& c : cases) {
        Error_Code = 0;
        int v = parse_integer(c.text);
        EXPECT_EQ(Error_Code, c.error) << c.text;
        // The value is checked only when no error is expected, or for "0x", whose result of -1 is
        // part of the expectation.
        if (!c.error || c.want == -1) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    Error_Code = 0;
}

TEST(QwelPreprocessor, Lines) {
    init_qwel();   // defines UNIX, FLOAT_TYPE, QWMATH
    // Each script is a list of lines; the expected string has 1 for a line
    // that takes part and 0 for one that is consumed or skipped.
    struct Case { V lines; const char* want; const char* why; };
    const Case cases[] = {
        {{"a\n", "% c\n", "\n", "#!x\n"}, "1000", "comments, blank and #! lines"},
        {{"#ifdef UNIX\n", "a\n", "#else\n", "b\n", "#endif\n"}, "01000", "ifdef"},
        {{"#ifdef OS2 UNIX\n", "a\n", "#endif\n"}, "010", "any listed name"},
        {{"#ifndef OS2 UNIX\n", "a\n", "#endif\n"}, "000", "ifndef negates"},
        {{"#ifdef UNIXX\n", "a\n", "#endif\n"}, "000", "whole names only"},
        {{"#iftrue\n", "a\n", "#else\n", "b\n", "#endif\n"}, "01000", "iftrue"},
        {{"#iffalse\n", "a\n", "#eliftrue\n", "b\n", "#else\n", "c\n", "#endif\n"}, "0001000",
         "only the middle branch"},
        {{"#iffalse\n", "#iftrue\n", "a\n", "#endif\n", "b\n", "#else\n", "c\n", "#endif\n"},
         "00000010", "nested in a skipped region"},
        {{"#endif\n", "a\n"}, "11", "an unbalanced #endif is ordinary source"},
        {{"#define x\n"}, "1", "other directive words take part"},
        {{"# ifdef UNIX\n", "a\n", "#\tendif\n"}, "010", "blanks after #"},
        {{"#if$HOME\n", "a\n", "#endif\n"}, "010", "a set variable"},
        {{"#if$NO_SUCH_VAR_X\n", "a\n", "#endif\n"}, "000", "an unset variable"},
        {{"#ifn$NO_SUCH_VAR_X\n", "a\n", "#endif\n"}, "010", "ifn$"},
    };
    for (const Case& c : cases) {
        // Each script starts from a zeroed state. Lines are fed in order because the state carries
        // the nesting of conditional directives from one line to the next.
        PrepState st = {0, 0, 0, '#', '%'};
        std::string got;
        for (const std::string& l : c.lines) got += prep_line_ok(l.c_str(), &st) ? '1' : '0';
        EXPECT_EQ(got, c.want) << c.why;
    }
}

// The text after the name lists patterns, and the test is 1 when any of them matches. A * can
// stand at either end or both, so "*xterm" fails because the value does not end in xterm. With no
// pattern, a set variable matches. Everything after the '%' passed in is ignored, so "% x" reduces
// to the name alone.
TEST(QwelPreprocessor, EnvironmentPatterns) {
    setenv("MOX_PREP_TEST", "xterm-color", 1);
    struct Case { const char* rest; int want; };
    const Case cases[] = {
        {"MOX_PREP_TEST", 1}, {"MOX_PREP_TEST xterm-color", 1}, {"MOX_PREP_TEST xterm*", 1},
        {"MOX_PREP_TEST *color", 1}, {"MOX_PREP_TEST *rm-co*", 1}, {"MOX_PREP_TEST vt100 xterm", 0},
        {"MOX_PREP_TEST vt100 x*", 1}, {"MOX_PREP_TEST *xterm", 0}, {"MOX_PREP_TEST % x", 1},
        {"", 0}, {"%MOX_PREP_TEST", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(prep_env_test(c.rest, '%'), c.want) << c.rest;
    // The variable is removed so that it does not outlive this test.
    unsetenv("MOX_PREP_TEST");
}
