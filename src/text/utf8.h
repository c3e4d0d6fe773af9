// text/utf8.h -- UTF-8 characters on the screen. The text store stays bytes;
// while UTF8_MODE is on, the display and the columns take a well-formed
// multi-byte sequence as one character of its terminal width.
#pragma once
#include <cstdint>

namespace mox {

extern int UTF8_MODE; // 1 when the locale's codeset is UTF-8 (script variable, read-write)

void init_utf8_mode(); // setlocale(LC_CTYPE, "") and UTF8_MODE from its codeset

// With UTF8_MODE on and d[i] starting a well-formed multi-byte sequence of a
// printable character that ends before end: its length (2..4), the code
// point and its width in columns (0 for a combining mark, 1, or 2). Else 0.
int utf8_char_at(const unsigned char* d, int i, int end, uint32_t* cp, int* width);

// Bytes the keyboard commands step over or delete as one character: the
// character starting at d[i] (before end), or the one ending just before
// d[i]. 1 whenever no such multi-byte character is there (or UTF8_MODE is off).
int utf8_length_at(const unsigned char* d, int i, int end);
int utf8_length_before(const unsigned char* d, int i);

} // namespace mox
