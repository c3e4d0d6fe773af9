// text/utf8.cpp -- decoding UTF-8 for the display and the columns.
#include "text/utf8.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>

namespace mox {

int UTF8_MODE = 0;

void init_utf8_mode() {
    setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    UTF8_MODE = cs && (strcmp(cs, "UTF-8") == 0 || strcmp(cs, "utf8") == 0) ? 1 : 0;
}

// wcwidth answers for the locale's character set; when a script switched
// UTF8_MODE on under a single-byte locale, a UTF-8 one is taken for it.
static int char_width(uint32_t cp) {
    static int checked = 0;
    if (!checked) {
        checked = 1;
        if (MB_CUR_MAX == 1) setlocale(LC_CTYPE, "C.UTF-8");
    }
    return wcwidth(static_cast<wchar_t>(cp));
}

int utf8_char_at(const unsigned char* d, int i, int end, uint32_t* cp, int* width) {
    if (!UTF8_MODE) return 0;
    unsigned c = d[i];
    int n;
    uint32_t v, min;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; v = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; v = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; v = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + n > end) return 0;
    for (int k = 1; k < n; k++) {
        unsigned b = d[i + k];
        if ((b & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    int w = char_width(v);
    if (w < 0) return 0; // not printable: shown byte by byte
    *cp = v;
    *width = w > 2 ? 2 : w;
    return n;
}

int utf8_length_at(const unsigned char* d, int i, int end) {
    uint32_t cp;
    int w;
    int n = i < end ? utf8_char_at(d, i, end, &cp, &w) : 0;
    return n > 0 ? n : 1;
}

int utf8_length_before(const unsigned char* d, int i) {
    uint32_t cp;
    int w;
    for (int n = 2; n <= 4 && i - n >= 0; n++)
        if (utf8_char_at(d, i - n, i, &cp, &w) == n) return n;
    return 1;
}

} // namespace mox
