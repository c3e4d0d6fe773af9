// display/syntax.cpp -- syntax tables, colouring of displayed lines, colour
// objects, column colours, and the scans that find a bracket's partner.
#include "display/syntax.h"

#include "display/match_highlight.h"
#include "display/screen.h"
#include "display/window.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "qwel/casetab.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>
#include <cstring>

namespace mox {

// Keeps the syntax tables defined from scripts, colours the cells of one displayed line from the
// current buffer's table or its column colours, and scans the buffer for a bracket's partner.
// define_syntax_intrinsic and define_keywords_n fill in a table's per-byte class bits, bracket
// pairs, comment and quote characters, and keyword lists. prepare_highlighting chooses CBuf's
// table before a window is drawn, highlight_line paints each line from that choice, and
// end_highlighting clears it. match_backward and match_forward move CLine, LineNum and Point to
// the partner while skipping strings and comments, and goto_match and blink_match build on them.
int WANT_SYNTAX_HIGHLIGHT = 1;
// Named tables form a singly linked list, newest first. The table made by
// init_default_syntax_table is not linked in, so find_syntax_table does not find it by name.
Syntax_Table* Syntax_Tables = nullptr;

// ---- tables ----------------------------------------------------------------

static Syntax_Table* new_table() { return static_cast<Syntax_Table*>(calloc(1, sizeof(Syntax_Table))); }

// Besides the class bits, each character is linked to the other in matching, which the scans use
// to tell a true partner from another bracket.
static void pair_brackets(Syntax_Table* t, int open, int close) {
    t->classes[open] |= SYN_OPEN;
    t->classes[close] |= SYN_CLOSE;
    t->matching[open] = static_cast<unsigned char>(close);
    t->matching[close] = static_cast<unsigned char>(open);
}

void init_default_syntax_table() {
    // The case tables are set up on every call, before the early return.
    qwel::init_case_tables(); // keyword lookup ignoring case lower-cases through them
    if (Default_Syntax_Table) return;
    Syntax_Table* t = new_table();
    if (!t) exit_error("init_default_syntax_table: malloc error.");
    pair_brackets(t, '(', ')');
    pair_brackets(t, '[', ']');
    pair_brackets(t, '{', '}');
    strcpy(t->name, "DEFAULT");
    Default_Syntax_Table = t;
}

Syntax_Table* find_syntax_table(const char* name) {
    for (Syntax_Table* t = Syntax_Tables; t; t = t->next)
        if (strncmp(t->name, name, 15) == 0) return t;
    return nullptr;
}

static Syntax_Table* table_or_error(const char* name) {
    Syntax_Table* t = find_syntax_table(name);
    if (!t) error("Syntax table undefined.");
    return t;
}

void create_syntax_table(const char* name) {
    // A name already defined is left unchanged, with no error.
    if (find_syntax_table(name)) return;
    Syntax_Table* t = new_table();
    if (!t) {
        qwel::set_error(qwel::MALLOC_ERROR);
        return;
    }
    snprintf(t->name, sizeof t->name, "%s", name);
    t->next = Syntax_Tables;
    Syntax_Tables = t;
}

int use_syntax_table(const char* name) {
    Syntax_Table* t = table_or_error(name);
    if (!t) return 0;
    CBuf->syntax_table = t;
    // Every window on the buffer is marked for redraw so that the new colours show.
    touch_buffer_windows(CBuf);
    return 1;
}

int set_syntax_flags(const char* name, int flags) {
    Syntax_Table* t = table_or_error(name);
    if (!t) return 0;
    // Flags are only added, never cleared, and only the low 8 bits of the argument count.
    t->flags |= flags & 0xFF;
    return 1;
}

// Pops a string argument; false (and nothing to free) on failure.
struct Popped_String {
    char* s = nullptr;
    int owned = 0;
    ~Popped_String() {
        if (owned) free(s);
    }
    // pop_string returns 0 on success; owned says whether s must be freed, which the destructor
    // does.
    bool pop() { return qwel::pop_string(&s, &owned) == 0; }
};

static void set_class_exactly(Syntax_Table* t, uint16_t bit, const unsigned char* chars) {
    // The bit is cleared from all 256 classes before the listed bytes get it, so each call
    // replaces the previous set.
    for (int c = 0; c < 256; c++) t->classes[c] &= static_cast<uint16_t>(~bit);
    for (const unsigned char* p = chars; *p; p++) t->classes[*p] |= bit;
}

void define_syntax_intrinsic(int type, const char* name) {
    switch (type) {
    case '%': {
        // The end string is popped first because it was pushed last.
        Popped_String end, start;
        if (!end.pop() || !start.pop()) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        const auto* s = reinterpret_cast<const unsigned char*>(start.s);
        const auto* e = reinterpret_cast<const unsigned char*>(end.s);
        // Only the first two bytes of each string are kept, and the second is zero when the first
        // is. Every stored byte gets SYN_COMMENT except a newline end.
        t->comment_start[0] = s[0];
        t->comment_start[1] = s[0] ? s[1] : 0;
        t->comment_end[0] = e[0];
        t->comment_end[1] = e[0] ? e[1] : 0;
        for (int i = 0; i < 2; i++) {
            if (t->comment_start[i]) t->classes[t->comment_start[i]] |= SYN_COMMENT;
            if (t->comment_end[i] && t->comment_end[i] != '\n') t->classes[t->comment_end[i]] |= SYN_COMMENT;
        }
        if (t->comment_start[1]) t->flags |= SYN_TWO_CHAR_START;
        // An empty end, or an end that is only a newline, makes the comment run to the end of the
        // line.
        if (!e[0] || (e[0] == '\n' && !e[1])) t->flags |= SYN_EOL_COMMENT;
        return;
    }
    case '\\': case '#': case '\'': case '"': {
        int c;
        if (qwel::pop_integer(&c)) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        // The character is masked to a byte. The escape and both quote kinds get class bits; the
        // preprocessor character is only stored.
        c &= 0xFF;
        if (type == '\\') { t->escape = static_cast<unsigned char>(c); t->classes[c] |= SYN_ESCAPE; }
        else if (type == '#') t->preprocess = static_cast<unsigned char>(c);
        else if (type == '\'') { t->char_quote = static_cast<unsigned char>(c); t->classes[c] |= SYN_STRING; }
        else { t->string_quote = static_cast<unsigned char>(c); t->classes[c] |= SYN_STRING; }
        return;
    }
    case '<': case '>': {
        Popped_String pairs;
        if (!pairs.pop()) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        const auto* p = reinterpret_cast<const unsigned char*>(pairs.s);
        // Bytes are read in pairs, open then close; a single byte left over at the end is ignored.
        for (; p[0] && p[1]; p += 2) {
            t->classes[p[0]] |= SYN_TAG_OPEN;
            t->classes[p[1]] |= SYN_TAG_CLOSE;
        }
        return;
    }
    case '(': case ')': {
        Popped_String closing, opening;
        if (!closing.pop() || !opening.pop()) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        // Characters pair by position, so both strings must be the same length: "([" with ")]"
        // pairs ( with ) and [ with ].
        if (strlen(opening.s) != strlen(closing.s)) {
            error("Delimiter set does not match.");
            return;
        }
        for (size_t i = 0; opening.s[i]; i++)
            pair_brackets(t, static_cast<unsigned char>(opening.s[i]), static_cast<unsigned char>(closing.s[i]));
        return;
    }
    case '+': case ',': {
        Popped_String chars;
        if (!chars.pop()) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        // '+' sets the operator class and ',' the delimiter class.
        set_class_exactly(t, type == '+' ? SYN_OPERATOR : SYN_DELIMITER, reinterpret_cast<const unsigned char*>(chars.s));
        return;
    }
    case '0': case 'w': {
        Popped_String ranges;
        if (!ranges.pop()) return;
        Syntax_Table* t = table_or_error(name);
        if (!t) return;
        Char_Set set;
        // Every byte is put into or taken out of the class according to the parsed set, so the set
        // replaces the old one.
        parse_char_set(ranges.s, &set);
        uint16_t bit = type == '0' ? SYN_NUMBER : SYN_WORD;
        for (int c = 0; c < 256; c++) {
            if (set.in[c]) t->classes[c] |= bit;
            else t->classes[c] &= static_cast<uint16_t>(~bit);
        }
        return;
    }
    }
    error("Bad parameter to define_syntax");
}

std::string define_keywords_n(const char* name, const char* list, int n, int set) {
    Syntax_Table* t = table_or_error(name);
    if (!t) return "";
    // The list holds all keywords of length n run together with no separator, so its length must
    // be a multiple of n; for n 2, "doif" holds do and if.
    if (set >= KEYWORD_SETS || set < 0) {
        error("Table number too high.");
        return "";
    }
    if (n < 1 || n > KEYWORD_MAX) {
        error("Keyword length not supported.");
        return "";
    }
    size_t len = strlen(list);
    if (len % static_cast<size_t>(n)) {
        error("Keyword list is improperly formed.");
        return "";
    }
    char* copy = strdup(list);
    if (!copy) {
        qwel::set_error(qwel::MALLOC_ERROR);
        return "";
    }
    // slot is a reference into the table, so assigning the copy replaces the list in place.
    char*& slot = t->keywords[set][n - 1];
    std::string old = slot ? slot : "";
    // The previous list goes back to the script; its storage is not kept.
    free(slot);
    slot = copy;
    return old;
}

// ---- colour objects ---------------------------------------------------------------

int color_number(const char* name) {
    // The index in names is the colour number. Slot 9 is null because delimiters match on the
    // prefix delim; keyword alone is 14 and keyword0 to keyword9 are 14 to 23.
    static const char* const names[] = {"normal", "cursor", "status", "region", "menu", "operator", "number",
                                        "string", "comment", nullptr, "preprocess", "message", "error", "dollar"};
    for (int i = 0; i < 14; i++)
        if (names[i] && strcmp(name, names[i]) == 0) return i;
    if (strncmp(name, "delim", 5) == 0) return 9;
    if (strcmp(name, "match") == 0) return COLOR_MATCH;
    if (strcmp(name, "currentmatch") == 0) return COLOR_MATCH_CURRENT;
    if (strncmp(name, "keyword", 7) == 0) {
        if (name[7] >= '0' && name[7] <= '9') return 14 + (name[7] - '0');
        return 14;
    }
    return -1;
}

void set_color(const char* object, const char* fg, const char* bg) {
    int n = color_number(object);
    // Unknown object names are ignored.
    if (n < 0) return;
    console_ops->define_color(n, object, fg, bg);
}

void set_color_object(int n, const char* fg, const char* bg) {
    if (n < 0 || n > 127) return;
    console_ops->define_color(n, "", fg, bg);
}

void set_column_colors(int color, int first, int last) {
    if (color < 0 || color > 127) return;
    // The array is made on first use, one zeroed byte per screen column.
    if (!CBuf->column_colors) {
        auto* a = static_cast<unsigned char*>(calloc(static_cast<size_t>(SCREEN_WIDTH), 1));
        if (!a) return;
        CBuf->column_colors = a;
    }
    CBuf->column_colors_on = 1;
    // Columns count from 1 and are clamped to 1..SCREEN_WIDTH. A range that is empty after
    // clamping changes no column but still turns column colours on.
    if (first < 1) first = 1;
    if (last > SCREEN_WIDTH) last = SCREEN_WIDTH;
    for (int c = first; c <= last; c++) CBuf->column_colors[c - 1] = static_cast<unsigned char>(color);
    touch_buffer_windows(CBuf);
}

// ---- colouring --------------------------------------------------------------------

static const Syntax_Table* Colour_Table = nullptr; // table of the window being drawn
static const Buffer* Colour_Buffer = nullptr;       // its buffer, when colouring is on

int buffer_is_coloured(const Buffer* b) {
    // Column colours come first; otherwise any table except the default counts as colouring.
    if (b->column_colors_on && b->column_colors) return 1;
    return b->syntax_table && b->syntax_table != Default_Syntax_Table;
}

void prepare_highlighting() {
    Colour_Buffer = nullptr;
    Colour_Table = nullptr;
    // highlight_line reads only these statics, so this must run while CBuf is the buffer of the
    // window being drawn.
    if (!WANT_SYNTAX_HIGHLIGHT || !CBuf || !buffer_is_coloured(CBuf)) return;
    Colour_Buffer = CBuf;
    Colour_Table = CBuf->syntax_table;
}

void end_highlighting() {
    Colour_Buffer = nullptr;
    Colour_Table = nullptr;
}

int syntax_colouring_on() { return Colour_Buffer != nullptr; }

// Class of a displayed character; characters beyond the byte range are word characters.
static uint16_t class_of(const Syntax_Table* t, uint32_t ch) {
    if (ch < 256) return t->classes[ch];
    return SYN_WORD;
}

static bool is_keyword(const Syntax_Table* t, const Cell* cells, int n, int* set) {
    // Words longer than KEYWORD_MAX, or holding a character above 255, are never keywords. With
    // SYN_IGNORE_CASE the word is lower-cased first, so only lower-case entries can match.
    if (n < 1 || n > KEYWORD_MAX) return false;
    char word[KEYWORD_MAX];
    for (int i = 0; i < n; i++) {
        if (cells[i].ch > 255) return false;
        unsigned char c = static_cast<unsigned char>(cells[i].ch);
        word[i] = static_cast<char>((t->flags & SYN_IGNORE_CASE) ? qwel::lower_case(c) : c);
    }
    for (int k = 0; k < KEYWORD_SETS; k++) {
        const char* list = t->keywords[k][n - 1];
        if (!list) continue;
        // Entries are n bytes apart; the scan of each list stops at the first entry greater than
        // the word.
        for (const char* p = list; *p; p += n) {
            int d = memcmp(p, word, static_cast<size_t>(n));
            if (d == 0) {
                *set = k;
                return true;
            }
            if (d > 0) break; // the list is sorted: the word is not in it
        }
    }
    return false;
}

static void paint(Cell* cells, int from, int to, int color) {
    // The colour is ORed into the cell's existing colour, not assigned.
    for (int i = from; i < to; i++) cells[i].color |= static_cast<uint16_t>(color);
}

static int first_non_blank(const Cell* cells, int n) {
    int i = 0;
    while (i < n && cells[i].ch == ' ') i++;
    return i;
}

// From i on, the cells of a block comment up to its end (included); the
// index after it, or n.
static int comment_until_end(const Syntax_Table* t, Cell* cells, int i, int n) {
    int j = i;
    for (; j < n; j++) {
        if (cells[j].ch != t->comment_end[0]) continue;
        if (!t->comment_end[1]) { j += 1; break; }
        if (j + 1 < n && cells[j + 1].ch == t->comment_end[1]) { j += 2; break; }
    }
    if (j > n) j = n;
    paint(cells, i, j, COLOR_COMMENT);
    return j;
}

static bool starts_comment(const Syntax_Table* t, const Cell* cells, int i, int n) {
    if (!t->comment_start[0] || cells[i].ch != t->comment_start[0]) return false;
    if (!(t->flags & SYN_TWO_CHAR_START)) return true;
    return i + 1 < n && cells[i + 1].ch == t->comment_start[1];
}

static bool ends_comment(const Syntax_Table* t, const Cell* cells, int i, int n) {
    unsigned char e0 = t->comment_end[0];
    if (!e0 || e0 == '\n' || cells[i].ch != e0) return false;
    if (!t->comment_end[1]) return true;
    return i + 1 < n && cells[i + 1].ch == t->comment_end[1];
}

void highlight_line(Cell* cells, int n) {
    const Buffer* b = Colour_Buffer;
    if (!b || n <= 0) return;
    if (b->column_colors_on && b->column_colors) {
        // Column colours are assigned, replacing any colour, and syntax colouring is skipped.
        for (int i = 0; i < n && i < SCREEN_WIDTH; i++) cells[i].color = b->column_colors[i];
        return;
    }
    const Syntax_Table* t = Colour_Table;
    if (!t) return;
    uint32_t c0 = cells[0].ch;
    // A line whose first cell is the preprocessor character is coloured whole.
    if (t->preprocess && c0 == t->preprocess) {
        paint(cells, 0, n, COLOR_PREPROCESS);
        return;
    }
    // With SYN_COLUMN_ONE, any line whose first cell is neither a blank nor a digit is a comment.
    if ((t->flags & SYN_COLUMN_ONE) && c0 != ' ' && !(c0 >= '0' && c0 <= '9')) {
        paint(cells, 0, n, COLOR_COMMENT);
        return;
    }
    int i = first_non_blank(cells, n);
    // With SYN_C_HINTS, a line whose first non-blank is a run of '*' followed by a blank or the
    // end is taken as the middle of a block comment and is coloured up to the comment end.
    if ((t->flags & SYN_C_HINTS) && i < n && cells[i].ch == '*') {
        int j = i;
        while (j < n && cells[j].ch == '*') j++;
        if (j == n || cells[j].ch == ' ') i = comment_until_end(t, cells, i, n);
    }
    while (i < n) {
        uint32_t c = cells[i].ch;
        uint16_t cls = class_of(t, c);
        // A word-class cell starts a word unless it is also number class and no higher than '9';
        // the word runs over all following word-class cells and is painted only if it is a
        // keyword.
        if ((cls & SYN_WORD) && !((cls & SYN_NUMBER) && c <= '9')) {
            int j = i;
            while (j < n && (class_of(t, cells[j].ch) & SYN_WORD)) j++;
            int set;
            if (is_keyword(t, cells + i, j - i, &set)) paint(cells, i, j, COLOR_KEYWORD + set);
            i = j;
            continue;
        }
        if (!cls) { i++; continue; }
        if (cls & SYN_DELIMITER) {
            paint(cells, i, i + 1, COLOR_DELIMITER);
            i++;
            continue;
        }
        if (cls & SYN_STRING) {
            int j = i + 1;
            // A string runs to the next cell equal to its opening quote and skips the cell after
            // an escape. With a backslash escape, the cells "a\"b" (six of them) are all painted;
            // an unclosed string runs to the end of the line.
            while (j < n && cells[j].ch != c) {
                if (t->escape && cells[j].ch == t->escape) j++;
                j++;
            }
            if (j < n) j++;
            if (j > n) j = n;
            paint(cells, i, j, COLOR_STRING);
            i = j;
            continue;
        }
        if (cls & SYN_COMMENT) {
            // Under SYN_C_HINTS, // always starts an end-of-line comment, whatever the table's
            // comment strings are.
            if ((t->flags & SYN_C_HINTS) && c == '/' && i + 1 < n && cells[i + 1].ch == '/') {
                paint(cells, i, n, COLOR_COMMENT);
                return;
            }
            if (starts_comment(t, cells, i, n)) {
                if (t->flags & SYN_EOL_COMMENT) {
                    paint(cells, i, n, COLOR_COMMENT);
                    return;
                }
                int after_start = i + ((t->flags & SYN_TWO_CHAR_START) ? 2 : 1);
                paint(cells, i, after_start < n ? after_start : n, COLOR_COMMENT);
                i = comment_until_end(t, cells, after_start < n ? after_start : n, n);
                continue;
            }
            // A comment end with no start before it paints from the first non-blank cell through
            // the end, which covers a block comment begun on an earlier line.
            if (ends_comment(t, cells, i, n)) {
                int j = i + (t->comment_end[1] ? 2 : 1);
                paint(cells, first_non_blank(cells, n), j, COLOR_COMMENT);
                i = j;
                continue;
            }
        }
        if (cls & SYN_OPERATOR) {
            // A '-' that is also number class is left to the number case, which colours it as an
            // operator unless a number character follows it.
            if (!((cls & SYN_NUMBER) && c == '-')) {
                paint(cells, i, i + 1, COLOR_OPERATOR);
                i++;
                continue;
            }
        }
        if (cls & SYN_NUMBER) {
            if (c == '-' && !(i + 1 < n && (class_of(t, cells[i + 1].ch) & SYN_NUMBER))) {
                paint(cells, i, i + 1, COLOR_OPERATOR);
                i++;
                continue;
            }
            int j = i + 1;
            while (j < n && (class_of(t, cells[j].ch) & SYN_NUMBER) && cells[j].ch != '-') j++;
            paint(cells, i, j, COLOR_NUMBER);
            i = j;
            continue;
        }
        if (cls & SYN_TAG_OPEN) {
            // A tag runs up to and including the next tag-close cell, or to the end of the line.
            int j = i + 1;
            while (j < n && !(class_of(t, cells[j].ch) & SYN_TAG_CLOSE)) j++;
            if (j < n) j++;
            paint(cells, i, j, COLOR_KEYWORD);
            i = j;
            continue;
        }
        if (cls & SYN_TAG_CLOSE) {
            // A tag close with no open before it paints from the first non-blank cell through
            // itself.
            paint(cells, first_non_blank(cells, n), i + 1, COLOR_KEYWORD);
            i++;
            continue;
        }
        if (cls & (SYN_OPEN | SYN_CLOSE)) {
            paint(cells, i, i + 1, COLOR_DELIMITER);
            i++;
            continue;
        }
        // With SYN_ESCAPE_WORD, an escape is painted together with the word that follows it, or
        // with the single next cell.
        if ((cls & SYN_ESCAPE) && (t->flags & SYN_ESCAPE_WORD)) {
            int j = i + 1;
            if (j < n && (class_of(t, cells[j].ch) & SYN_WORD)) {
                while (j < n && (class_of(t, cells[j].ch) & SYN_WORD)) j++;
            } else if (j < n) {
                j++;
            }
            paint(cells, i, j, COLOR_KEYWORD);
            i = j;
            continue;
        }
        i++;
    }
}

// ---- matching ----------------------------------------------------------------------

static int char_at_point() {
    // 0 when there is no line or Point is at or past its end.
    if (!CLine || Point >= CLine->len) return 0;
    return line_byte(CLine, Point);
}

// Odd number of escape characters just before d[i].
static bool escaped(const Syntax_Table* t, const unsigned char* d, int i) {
    // With backslash as escape, the ( in \( is escaped and the ( in \\( is not.
    if (!t->escape) return false;
    int k = 0;
    while (i - 1 - k >= 0 && d[i - 1 - k] == t->escape) k++;
    return k & 1;
}

// Where a line's comment-to-the-end starts (outside strings), or len.
static int comment_cut(const Syntax_Table* t, const unsigned char* d, int len) {
    // Quoted text is skipped, with escapes honoured, so a comment start inside a string does not
    // cut the line.
    unsigned char quote = 0;
    for (int i = 0; i < len; i++) {
        int x = d[i];
        if (quote) {
            if (x == t->escape) i++;
            else if (x == quote) quote = 0;
            continue;
        }
        if (t->classes[x] & SYN_STRING) {
            quote = static_cast<unsigned char>(x);
            continue;
        }
        if (x == t->comment_start[0] && (!t->comment_start[1] || (i + 1 < len && d[i + 1] == t->comment_start[1])))
            return i;
    }
    return len;
}

// Walks back from the byte before Point: closes raise the level and opens lower it. At level 0
// point moves to that open and the result is 1 if it pairs with c, else 0. At the buffer's first
// line point goes to its start and the result is -1 inside a string, else 0; crossing more than
// limit earlier lines returns 2 with point unmoved.
int match_backward(int limit, int c) {
    const Syntax_Table* t = CBuf->syntax_table;
    if (!t || !t->matching[c & 0xFF]) return 0;
    unsigned char partner = t->matching[c & 0xFF];
    bool eol_comments = t->flags & SYN_EOL_COMMENT;
    Line* l = CLine;
    int line_num = LineNum;
    int i = Point - 1;
    int level = 1, lines = 0;
    unsigned char quote = 0;
    bool comment = false;
    int end = l->len;
    for (;;) {
        const unsigned char* d = line_text(l);
        for (; i >= 0; i--) {
            // Bytes at or after end are skipped; on earlier lines end is where an end-of-line
            // comment starts, while on the starting line it is the full length.
            if (i >= end) continue;
            int x = d[i];
            uint16_t cls = t->classes[x];
            if (!(cls & ~0x0007)) continue;
            if (escaped(t, d, i)) continue;
            if (quote) {
                if (x == quote) quote = 0;
                continue;
            }
            // Going backwards, a comment end opens a comment and its start closes it; for two-byte
            // markers i-- uses up the second byte as well.
            if (comment) {
                if (x == (t->comment_start[1] ? t->comment_start[1] : t->comment_start[0]) &&
                    (!t->comment_start[1] || (i > 0 && d[i - 1] == t->comment_start[0]))) {
                    comment = false;
                    if (t->comment_start[1]) i--;
                }
                continue;
            }
            if ((cls & SYN_COMMENT) && !eol_comments && t->comment_end[0] &&
                x == (t->comment_end[1] ? t->comment_end[1] : t->comment_end[0]) &&
                (!t->comment_end[1] || (i > 0 && d[i - 1] == t->comment_end[0]))) {
                comment = true;
                if (t->comment_end[1]) i--;
                continue;
            }
            if (cls & SYN_STRING) {
                quote = static_cast<unsigned char>(x);
                continue;
            }
            if (cls & SYN_CLOSE) {
                level++;
            } else if (cls & SYN_OPEN) {
                if (--level == 0) {
                    CLine = l;
                    LineNum = line_num;
                    Point = i;
                    return x == partner ? 1 : 0;
                }
            }
        }
        if (l == CBuf->first_line || !l->prev) {
            CLine = l;
            LineNum = line_num;
            Point = 0;
            return quote ? -1 : 0;
        }
        if (++lines > limit) return 2;
        l = l->prev;
        line_num--;
        i = l->len - 1;
        // Each earlier line is scanned from its last byte.
        end = eol_comments ? comment_cut(t, line_text(l), l->len) : l->len;
    }
}

// Starts from the byte after Point with no line limit. At the matching close, point moves there
// and the result is 1 or 0 as in match_backward; at the buffer's last line point goes to its end
// and the result is -1 inside a string, -2 inside a block comment, else 0.
int match_forward(int c) {
    const Syntax_Table* t = CBuf->syntax_table;
    if (!c) c = char_at_point();
    if (!t || !t->matching[c & 0xFF]) return 0;
    unsigned char partner = t->matching[c & 0xFF];
    int level = 1;
    unsigned char quote = 0;
    bool comment = false;
    Line* l = CLine;
    int line_num = LineNum;
    int i = Point + 1;
    for (;;) {
        const unsigned char* d = line_text(l);
        int len = l->len;
        while (i < len) {
            int x = d[i++];
            uint16_t cls = t->classes[x];
            if (!(cls & ~0x0007)) continue;
            if (cls & SYN_COMMENT) {
                if (quote) continue;
                if (comment) {
                    if (x == t->comment_end[0] && (!t->comment_end[1] || (i < len && d[i] == t->comment_end[1]))) {
                        if (t->comment_end[1]) i++;
                        comment = false;
                        continue;
                    }
                } else if (x == t->comment_start[0] &&
                           (!(t->flags & SYN_TWO_CHAR_START) || (i < len && d[i] == t->comment_start[1]))) {
                    if (t->flags & SYN_TWO_CHAR_START) i++;
                    if (t->flags & SYN_EOL_COMMENT) {
                        i = len; // the rest of the line is comment
                        continue;
                    }
                    comment = true;
                    continue;
                }
            }
            if ((cls & SYN_STRING) && !comment) {
                if (!quote) quote = static_cast<unsigned char>(x);
                else if (x == quote) quote = 0;
                continue;
            }
            if ((cls & SYN_OPEN) && !quote && !comment) {
                level++;
                continue;
            }
            if ((cls & SYN_CLOSE) && !quote && !comment) {
                if (level == 1) {
                    CLine = l;
                    LineNum = line_num;
                    Point = i - 1;
                    return x == partner ? 1 : 0;
                }
                level--;
                continue;
            }
            // An escape makes the scan skip the byte after it.
            if (cls & SYN_ESCAPE) i++;
        }
        if (l == CBuf->last_line || !l->next) break;
        l = l->next;
        line_num++;
        i = 0;
    }
    CLine = l;
    LineNum = line_num;
    eol();
    return quote ? -1 : comment ? -2 : 0;
}

int find_matching_delimiter(int c) {
    if (!c) c = char_at_point();
    const Syntax_Table* t = CBuf->syntax_table;
    // Opening characters search forward; anything else searches backward over at most 5000 lines.
    if (t && (t->classes[c & 0xFF] & SYN_OPEN)) return match_forward(c);
    return match_backward(5000, c);
}

int goto_match() {
    int c = char_at_point();
    const Syntax_Table* t = CBuf->syntax_table;
    // The backward search is allowed to cross LineNum earlier lines.
    int r = t && (t->classes[c] & SYN_OPEN) ? match_forward(c) : match_backward(LineNum, c);
    if (r == 1) return 1;
    // Any result but a true partner reports a mismatch, except in the minibuffer window.
    if (!is_message_window(MWindow)) error("Mismatch!!");
    return 0;
}

// Scans only the current line from its start to Point: -1 when Point is inside a string, -2 inside
// a comment (an end-of-line comment ends the scan), else 0. A block comment opened on an earlier
// line is not seen.
int parse_to_point() {
    const Syntax_Table* t = CBuf->syntax_table;
    if (!t || !CLine) return 0;
    const unsigned char* d = line_text(CLine);
    unsigned char quote = 0;
    bool comment = false;
    bool two_end = t->comment_end[1] != 0;
    for (int i = 0; i < Point && i < CLine->len; i++) {
        int x = d[i];
        if (quote) {
            if (x == t->escape) i++;
            else if (x == quote) quote = 0;
            continue;
        }
        if (comment) {
            if (x == t->comment_end[0] && t->comment_end[0] != '\n' &&
                (!two_end || (i + 1 < CLine->len && d[i + 1] == t->comment_end[1]))) {
                comment = false;
                if (two_end) i++;
            }
            continue;
        }
        if (x == t->comment_start[0] && x &&
            (!t->comment_start[1] || (i + 1 < CLine->len && d[i + 1] == t->comment_start[1]))) {
            comment = true;
            if (t->comment_start[1]) i++;
            if (t->flags & SYN_EOL_COMMENT) break;
            continue;
        }
        if (t->classes[x] & SYN_STRING) quote = static_cast<unsigned char>(x);
    }
    return quote ? -1 : comment ? -2 : 0;
}

// The text of l from its first non-blank byte, without its newline.
static std::string trimmed_text(Line* l) {
    int s = 0, e = l->len;
    // A trailing newline is dropped, then leading blanks and tabs.
    if (e > 0 && line_byte(l, e - 1) == '\n') e--;
    while (s < e && (line_byte(l, s) == ' ' || line_byte(l, s) == '\t')) s++;
    return std::string(reinterpret_cast<const char*>(line_span(l, s, e)) + s, static_cast<size_t>(e - s));
}

void blink_match() {
    // Point steps left onto the character before it, the opener is searched over at most 1000
    // lines, and the saved point is put back at the end.
    if (!BLINK || Display_Hooks.prefix_pending() || BATCH || !MWindow) return;
    // A trashed window is updated first so that screen_row_line reflects what the screen shows; if
    // it stays trashed nothing blinks.
    if (MWindow->trashed) {
        update(nullptr, 1, 0);
        if (MWindow->trashed) return;
    }
    Line* save_line = CLine;
    int save_num = LineNum, save_point = Point;
    left(1);
    int r = match_backward(1000, char_at_point());
    if (r == 0) {
        if (CBuf->modes != 1 && !is_message_window(MWindow)) message("Mismatch??");
    } else if (r == 1) {
        int row = 0;
        // When the opener's line is on screen the cursor is placed there and held with
        // input_pending(10). Otherwise that line's text is shown as a message, led by the previous
        // line when the opener is its first non-blank, and cut to 255 characters.
        for (int k = MWindow->top; k < MWindow->top + MWindow->rows; k++)
            if (screen_row_line(k) == CLine) row = k;
        if (row) {
            place_cursor();
            console_ops->flush();
            input_pending(10);
        } else {
            std::string text;
            int first = 0;
            while (first < CLine->len && (line_byte(CLine, first) == ' ' || line_byte(CLine, first) == '\t')) first++;
            if (first == Point && CLine != CBuf->first_line && CLine->prev) text = trimmed_text(CLine->prev) + " ";
            text += trimmed_text(CLine);
            message(("Matches " + text).substr(0, 255).c_str());
        }
    }
    CLine = save_line;
    LineNum = save_num;
    Point = save_point;
    // After point is restored the cursor is placed there again, moving it off the opener.
    if (r == 1 && display_exists()) place_cursor();
}

} // namespace mox
