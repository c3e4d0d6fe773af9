// qwel/regex.h -- the pattern matcher: compiles the system's own pattern
// syntax into a flat byte code and matches it against a stretch of text by
// backtracking.
//
// Use:
//     unsigned char code[REGEXP_CODE_SIZE];
//     Regexp r = {};
//     r.pattern = "\\(ab*\\)c";  r.code = code;  r.code_size = sizeof code;
//     r.case_sensitive = 1;      // 0: ignore case through the case tables
//     if (regexp_compile(&r) != 0) -> "Unable to compile pattern."
//     const char* m = regexp_match(text, n, &r);   // null: no match
//     m == text + r.begin[0], match length r.length[0]; group g (1..9)
//     starts at text + r.begin[g] (r.begin[g] == -1: not set), r.length[g].
//
// Pattern syntax: "^" first = start of text; "$" last = end of text or before
// a newline; "." any byte but newline; "[set]", "[^set]" (ranges a-z, "]"
// first is literal, a negated set never matches newline); "*", "+", "?" and
// "\{n\}", "\{n,\}", "\{n,m\}" after a single item (literal, ".", set, "\d",
// back-reference); "\(" "\)" one level of groups, at most 9; "\1".."\9"
// back-references to closed groups; "\d" a digit; "\<" "\>" word start/end;
// "\C" ignore case and "\c" respect case from there on; "\e" "\n" "\t"
// escape, newline, tab; a backslash before any other byte makes it literal.
//
// Pre-filters the compiler leaves for callers: min_length (a shorter text
// never matches; regexp_match checks it itself), is_plain (the pattern is
// ordinary text and may be searched as such: literal holds its first 15
// bytes as written), has_literal/literal (a string every match contains;
// upper-cased when case is ignored, and then to be compared through the
// upper-case table).
//
// Runaway protection: the matcher remembers which positions it already
// proved cannot continue a match, so sequences of repetitions stay linear in
// the text and always run to their answer. Patterns with back-references
// cannot use that; their matches have a work budget (proportional to the
// text length) and, once it is spent, the match stops, raises an intrinsic
// error "Pattern too complex." (an ERROR_BLOCK may handle it) and returns
// null. The matcher also polls *Regexp_Abort_Flag (when
// set) and returns null as soon as it becomes non-zero.
#pragma once

#include <atomic>

namespace qwel {

constexpr int REGEXP_CODE_SIZE = 512;  // the code buffer every caller passes

struct Regexp {
    const char* pattern;      // NUL-terminated pattern text (caller)
    unsigned char* code;      // code buffer (caller)
    int code_size;            // its size in bytes (caller; normally 512)
    int case_sensitive;       // caller: 0 ignore case, non-zero respect case
    int has_literal;          // 1 when literal holds a string every match contains
    int anchored;             // 1 when the pattern begins with "^"
    char literal[16];         // that literal, at most 15 bytes, NUL-terminated
    int is_plain;             // 1: no backslash and literals only (search as text)
    int min_length;           // least number of text bytes a match needs, >= 0
    int begin[10];            // start offsets of group 0 (whole match) and 1..9; -1 unset
    int length[10];           // their lengths
    int offset;               // the caller's own: where its text began in its line
};

// Compiles r->pattern into r->code. Returns 0 on success; otherwise the
// 1-based position in the pattern where compilation stopped. Only a pattern
// whose code does not fit reports an error ("Pattern large to be compiled.");
// the callers report the others ("Unable to compile pattern.").
int regexp_compile(Regexp* r);

// Finds the first match of the compiled r in text[0..n). Returns a pointer to
// its start, or null. The text may contain any bytes (NULs included).
const char* regexp_match(const char* text, int n, Regexp* r);
inline const unsigned char* regexp_match(const unsigned char* text, int n, Regexp* r) {
    return (const unsigned char*)regexp_match((const char*)text, n, r);
}

// The abort flag polled during long matches (the editor points it at its
// Keyboard_Quit); null: never polled.
extern const std::atomic<int>* Regexp_Abort_Flag;

// Memory of failed continuations (on by default). Tests switch it off to
// compare the plain backtracking result with the memoised one.
extern bool Regexp_Memo_Enabled;

// Work budget of one match: Regexp_Budget_Base + Regexp_Budget_Per_Byte * n
// steps. Tests lower it to reach the refusal path quickly.
extern long Regexp_Budget_Base;
extern long Regexp_Budget_Per_Byte;
// The work of the last regexp_match, in the same steps (for tests).
extern long Regexp_Last_Steps;

}  // namespace qwel
