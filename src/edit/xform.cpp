// edit/xform.cpp -- word characters and word skips; case conversion and
// character translation of the region.
#include "edit/xform.h"

#include "edit/motion.h"
#include "platform/messages.h"
#include "qwel/casetab.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"

#include <cstring>

namespace mox {

// The two sets below are derived from this text only in define_word, so setting Word_Chars_Text
// directly changes neither of them.
std::string Word_Chars_Text;
static Char_Set Word_Set;     // the word characters
// The newline is left out, so skipping non-word characters stops at the end of a line.
static Char_Set Non_Word_Set; // their complement, never the newline

unsigned char Translate_Table[256];
// The static initializer makes Translate_Table the identity before any call to translate_region.
static struct Identity {
    Identity() {
        for (int i = 0; i < 256; i++) Translate_Table[i] = static_cast<unsigned char>(i);
    }
} identity_init;

// ---- word characters -------------------------------------------------------

void build_range_flags(const char* chars, unsigned char flags[256]) {
    memset(flags, 0, 256);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(chars);
    while (*s) {
        // For "a-z_", 'a' through 'z' and '_' are set. A '-' at the start or the end stands for
        // itself. A reversed range such as "z-a" sets nothing, because the loop's condition fails
        // at once.
        if (s[1] == '-' && s[2]) {
            for (unsigned c = s[0]; c <= s[2]; c++) flags[c] = 1;
            s += 3;
        } else {
            flags[*s++] = 1;
        }
    }
}

void define_word(const char* chars) {
    Word_Chars_Text = chars;
    build_range_flags(chars, Word_Set.in);
    for (int c = 0; c < 256; c++) Non_Word_Set.in[c] = !Word_Set.in[c];
    // The newline is a word character in neither set.
    Non_Word_Set.in['\n'] = 0;
}

int is_word_char(int c) { return Word_Set.in[c & 255]; }

void skip_word_chars() { skip_char_set(&Word_Set); }
void skip_non_word_chars() { skip_char_set(&Non_Word_Set); }
void bskip_word_chars() { bskip_char_set(&Word_Set); }
void bskip_non_word_chars() { bskip_char_set(&Non_Word_Set); }

// ---- case conversion and translation ---------------------------------------

int xform_region(int type) {
    if (refuse_read_only(CBuf)) return 0;
    if (!check_region(1)) return 0;
    // check_region has left the point at the region's end, which is recorded here as the stop;
    // pop_mark(1) then moves the point to the region's start.
    Line* end_line = CLine;
    int end_point = Point;
    pop_mark(1);
    qwel::init_case_tables();
    const unsigned char* up = qwel::Upper_Case_Table;
    const unsigned char* low = qwel::Lower_Case_Table;
    for (;;) {
        // Lines before the last are converted through their whole length, newline included; the
        // last line stops at end_point.
        int stop = CLine == end_line ? end_point : CLine->len;
        bool first = true;
        for (; Point < stop; Point++) {
            int c = line_byte(CLine, Point);
            int to;
            switch (type) {
            case 'u': to = up[c]; break;
            case 'd': to = low[c]; break;
            // first is reset on each line, so 'c' upper-cases only the first byte of each line's
            // part of the region: "hello world" becomes "Hello world", not "Hello World".
            case 'c': to = first ? up[c] : low[c]; break;
            default: to = c == low[c] ? up[c] : low[c]; break;
            }
            first = false;
            replace_char(to);
        }
        // A failed step_line means the buffer has ended, and the loop stops there as well.
        if (CLine == end_line || !step_line(1)) break;
    }
    pop_spot();
    return 1;
}

int translate_region() {
    if (refuse_read_only(CBuf)) return 0;
    if (!check_region(1)) return 0;
    Line* end_line = CLine;
    int end_point = Point;
    pop_mark(1);
    full_update_pending = 1;
    // Only bytes whose entry differs from themselves are replaced, and a newline is never
    // replaced, so the line structure stays the same whatever a script has put in the table.
    Translate_Table['\n'] = '\n';
    for (;;) {
        int stop = CLine == end_line ? end_point : CLine->len;
        for (; Point < stop; Point++) {
            int c = line_byte(CLine, Point);
            if (c != '\n' && Translate_Table[c] != c) replace_char(Translate_Table[c]);
        }
        if (CLine == end_line || !step_line(1)) break;
    }
    pop_spot();
    return 1;
}

} // namespace mox
