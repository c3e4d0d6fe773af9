// edit/search.cpp -- the search engine (a prepared key with a Horspool skip
// table, a forward and a backward scanner), the plain and pattern searches
// over the current buffer's lines, the last-match operations, the searches
// in files and replace_chars.
#include "edit/search.h"

#include "file/line_reader.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "qwel/casetab.h"
#include "qwel/regex.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <climits>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mox {

// The interpreter's case tables serve every case-insensitive comparison.
static const unsigned char* upper_case_table() {
    qwel::init_case_tables();
    return qwel::Upper_Case_Table;
}
static const unsigned char* lower_case_table() {
    qwel::init_case_tables();
    return qwel::Lower_Case_Table;
}

// Errors of the search engine go through the interpreter's error report.
static void search_error(const char* s) { qwel::qwel_error(s); }

SearchKey Search_Key;
int CASE_SEARCH = 0;
int REPLACE_PRESERVE_CASE = 0;

// ---- the engine ------------------------------------------------------------

// The text bytes whose upper-case form is u, at most two of them in out;
// the count found (more than two: the class is too large for the block scan).
static int fold_class(unsigned char u, const unsigned char* up, unsigned char out[2]) {
    int count = 0;
    for (int c = 0; c < 256; c++) {
        if (up[c] != u) continue;
        if (count < 2) out[count] = static_cast<unsigned char>(c);
        count++;
    }
    if (count == 1) out[1] = out[0];
    return count;
}

int prepare_search_key(const unsigned char* key, int n, int direction, int case_sensitive, SearchKey* k) {
    if (n >= 256) {
        search_error("Search string too long.");
        return -1;
    }
    k->direction = direction;
    k->case_sensitive = case_sensitive;
    const unsigned char* up = upper_case_table();
    // The skip of each key byte (upper-cased when folding), walking the key
    // in the search direction so that later bytes overwrite earlier ones.
    unsigned short by_key_byte[256];
    for (auto& s : by_key_byte) s = static_cast<unsigned short>(n);
    for (int i = 0; i < n; i++) {
        int pos = direction > 0 ? i : n - 1 - i;
        unsigned char c = case_sensitive ? key[pos] : up[key[pos]];
        k->key[pos] = c;
        by_key_byte[c] = static_cast<unsigned short>(n - 1 - i);
    }
    // A text byte takes the skip of the key byte it matches.
    for (int c = 0; c < 256; c++) k->skip[c] = by_key_byte[case_sensitive ? c : up[c]];
    k->key[n] = 0;
    k->length = n;
    k->blocks = 1;
    if (n == 0) return 0;
    if (case_sensitive) {
        k->first_bytes[0] = k->first_bytes[1] = k->key[0];
        k->last_bytes[0] = k->last_bytes[1] = k->key[n - 1];
    } else {
        k->blocks = fold_class(k->key[0], up, k->first_bytes) <= 2 && fold_class(k->key[n - 1], up, k->last_bytes) <= 2;
    }
    return n;
}

int prepare_search_key(const char* key, int direction, int case_sensitive, SearchKey* k) {
    return prepare_search_key(reinterpret_cast<const unsigned char*>(key), static_cast<int>(strlen(key)),
                              direction, case_sensitive, k);
}

// The n bytes at t equal the prepared key (folded through up when Fold).
template <bool Fold>
static inline bool key_at(const unsigned char* t, const unsigned char* key, int n, const unsigned char* up) {
    if (!Fold) return memcmp(t, key, static_cast<size_t>(n)) == 0;
    for (int i = 0; i < n; i++)
        if (up[t[i]] != key[i]) return false;
    return true;
}

// Horspool over [start, end): the first match.
template <bool Fold>
static const unsigned char* horspool_forward(const unsigned char* start, const unsigned char* end, const SearchKey* k,
                                             const unsigned char* up) {
    const int n = k->length;
    for (const unsigned char* p = start + n - 1; p < end;) {
        unsigned s = k->skip[*p];
        if (s != 0) {
            p += s;
            continue;
        }
        // *p matches the key's last byte.
        const unsigned char* t = p - n + 1;
        if (key_at<Fold>(t, k->key, n - 1, up)) return t;
        p++;
    }
    return nullptr;
}

// Horspool over [start, end) from its end: the right-most match.
template <bool Fold>
static const unsigned char* horspool_backward(const unsigned char* start, const unsigned char* end, const SearchKey* k,
                                              const unsigned char* up) {
    const int n = k->length;
    for (const unsigned char* p = end - n; p >= start;) {
        unsigned s = k->skip[*p];
        if (s != 0) {
            p -= s;
            continue;
        }
        // *p matches the key's first byte.
        if (key_at<Fold>(p + 1, k->key + 1, n - 1, up)) return p;
        p--;
    }
    return nullptr;
}

// A prepared key ready to scan stretch after stretch (line after line): what
// the scans need is taken out of the key once. A stretch long enough for one
// block of 16 starts is scanned block by block: the bytes under the key's
// first and last bytes are compared with their candidates 16 starts at a
// time, and only the starts that pass both are compared whole. Shorter
// stretches, and keys whose first or last byte has more than two
// candidates, take the skip table.
template <bool Fold>
struct Scanner {
    const SearchKey* k;
    const unsigned char* key; // k->key
    const unsigned char* up;  // the upper-case table when Fold
    int n;                    // key length
#if defined(__SSE2__)
    static constexpr int BLOCK = 16;
    int min_block_len;        // shortest stretch scanned by blocks; INT_MAX: never
    __m128i f0, f1, l0, l1;   // the candidates for the key's first and last bytes

    // The starts p..p+15 whose first and last bytes pass, as a bit mask.
    // Reads p[0] to p[n - 1 + 15].
    unsigned block(const unsigned char* p) const {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        __m128i fx = _mm_or_si128(_mm_cmpeq_epi8(x, f0), _mm_cmpeq_epi8(x, f1));
        __m128i ly = _mm_or_si128(_mm_cmpeq_epi8(y, l0), _mm_cmpeq_epi8(y, l1));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(fx, ly)));
    }
#endif

    Scanner(const SearchKey* sk, const unsigned char* upper) : k(sk), key(sk->key), up(upper), n(sk->length) {
#if defined(__SSE2__)
        min_block_len = sk->blocks ? n - 1 + BLOCK : INT_MAX;
        f0 = _mm_set1_epi8(static_cast<char>(sk->first_bytes[0]));
        f1 = _mm_set1_epi8(static_cast<char>(sk->first_bytes[1]));
        l0 = _mm_set1_epi8(static_cast<char>(sk->last_bytes[0]));
        l1 = _mm_set1_epi8(static_cast<char>(sk->last_bytes[1]));
#endif
    }

    const unsigned char* forward(const unsigned char* start, const unsigned char* end) const {
        if (end - start < n) return nullptr;
#if defined(__SSE2__)
        if (end - start >= min_block_len) {
            // The last block tests the last 16 starts; it may overlap the one
            // before, whose candidates then fail their comparison again.
            const unsigned char* final_block = end - (n - 1) - BLOCK;
            for (const unsigned char* p = start;;) {
                for (unsigned m = block(p); m; m &= m - 1) {
                    const unsigned char* t = p + __builtin_ctz(m);
                    if (key_at<Fold>(t, key, n, up)) return t;
                }
                if (p == final_block) return nullptr;
                p += BLOCK;
                if (p > final_block) p = final_block;
            }
        }
#endif
        return horspool_forward<Fold>(start, end, k, up);
    }

    const unsigned char* backward(const unsigned char* start, const unsigned char* end) const {
        if (end - start < n) return nullptr;
#if defined(__SSE2__)
        if (end - start >= min_block_len) {
            for (const unsigned char* p = end - (n - 1) - BLOCK;;) {
                for (unsigned m = block(p); m; m &= ~(1u << (31 - __builtin_clz(m)))) {
                    const unsigned char* t = p + (31 - __builtin_clz(m));
                    if (key_at<Fold>(t, key, n, up)) return t;
                }
                if (p == start) return nullptr;
                p -= BLOCK;
                if (p < start) p = start;
            }
        }
#endif
        return horspool_backward<Fold>(start, end, k, up);
    }
};

const unsigned char* find_key(const unsigned char* start, const unsigned char* end, const SearchKey* k) {
    if (k->case_sensitive) {
        Scanner<false> s(k, nullptr);
        return k->direction > 0 ? s.forward(start, end) : s.backward(start, end);
    }
    Scanner<true> s(k, upper_case_table());
    return k->direction > 0 ? s.forward(start, end) : s.backward(start, end);
}

// ---- plain searches --------------------------------------------------------

// The whole text of l. A text without a gap lies at `data` as it is, so
// the line-after-line scans make no call for it.
static inline const unsigned char* whole_text(Line* l) { return line_tail(l) ? line_text(l) : l->data; }

// Walks the lines from the point with the prepared key k; see search_lines.
// The loop sees each line only as its (data, len) text.
template <bool Fold>
static int search_prepared(const SearchKey* k, int budget, const unsigned char* up) {
    const Scanner<Fold> scan(k, up);
    const int n = k->length;
    Line* l = CLine;
    int moved = 0;
    const unsigned char* hit;
    const unsigned char* d;
    if (k->direction > 0) {
        d = line_span(l, Point, l->len);
        hit = scan.forward(d + Point, d + l->len);
        Line* const last = CBuf->last_line;
        while (!hit) {
            if (l == last || !l->next) return 0;
            l = l->next;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            d = whole_text(l);
            hit = scan.forward(d, d + l->len);
        }
        LineNum += moved;
    } else {
        // Only matches that start before the point count on the current line.
        int end = Point + n - 1;
        if (end > l->len) end = l->len;
        d = line_span(l, 0, end);
        hit = Point ? scan.backward(d, d + end) : nullptr;
        Line* const first = CBuf->first_line;
        while (!hit) {
            if (l == first || !l->prev) return 0;
            l = l->prev;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            d = whole_text(l);
            hit = scan.backward(d, d + l->len);
        }
        LineNum -= moved;
    }
    CLine = l;
    Point = static_cast<int>(hit - d);
    return n;
}

static int search_prepared(const SearchKey* k, int budget) {
    if (k->case_sensitive) return search_prepared<false>(k, budget, nullptr);
    return search_prepared<true>(k, budget, upper_case_table());
}

// What Search_Key was last prepared from by search_lines, so that a loop
// searching for one key again and again prepares it once. Anything else that
// prepares into Search_Key clears `valid`.
struct PreparedFrom {
    bool valid = false;
    std::string key;           // the key as given
    int direction = 0;         // 1 or -1
    int case_sensitive = 0;    // CASE_SEARCH at the time
    unsigned char upper[256];  // the upper-case table at the time (when folding)
};
static PreparedFrom Search_Key_From;

// Search_Key prepared for key; its length (< 1: nothing to search).
static int prepared_search_key(const char* key, int direction) {
    PreparedFrom& f = Search_Key_From;
    const int cs = CASE_SEARCH != 0;
    const unsigned char* up = cs ? nullptr : upper_case_table();
    if (f.valid && f.direction == direction && f.case_sensitive == cs && f.key == key &&
        (cs || memcmp(f.upper, up, sizeof f.upper) == 0))
        return Search_Key.length;
    f.valid = false;
    int n = prepare_search_key(key, direction, CASE_SEARCH, &Search_Key);
    if (n < 1) return n;
    f.key = key;
    f.direction = direction;
    f.case_sensitive = cs;
    if (!cs) memcpy(f.upper, up, sizeof f.upper);
    f.valid = true;
    return n;
}

int search_lines(const char* key, int direction, int budget) {
    if (prepared_search_key(key, direction > 0 ? 1 : -1) < 1) return 0;
    return search_prepared(&Search_Key, budget);
}

// The first n bytes of l equal key (through the upper-case table when folding).
static bool line_begins_with(Line* l, const unsigned char* key, int n, const unsigned char* up) {
    if (l->len < n) return false;
    const unsigned char* d = line_span(l, 0, n);
    if (!up) return memcmp(d, key, static_cast<size_t>(n)) == 0;
    for (int i = 0; i < n; i++)
        if (up[d[i]] != up[key[i]]) return false;
    return true;
}

int bol_search(const char* key, int direction) {
    auto* k = reinterpret_cast<const unsigned char*>(key);
    int n = static_cast<int>(strlen(key));
    const unsigned char* up = CASE_SEARCH ? nullptr : upper_case_table();
    Line* l = CLine;
    int moved = 0;
    if (direction > 0 && Point != 0) {
        if (l == CBuf->last_line || !l->next) return 0;
        l = l->next;
        moved = 1;
    } else if (direction <= 0 && Point == 0) {
        if (l == CBuf->first_line || !l->prev) return 0;
        l = l->prev;
        moved = 1;
    }
    while (!line_begins_with(l, k, n, up)) {
        if (direction > 0) {
            if (l == CBuf->last_line || !l->next) return 0;
            l = l->next;
        } else {
            if (l == CBuf->first_line || !l->prev) return 0;
            l = l->prev;
        }
        moved++;
    }
    CLine = l;
    Point = 0;
    LineNum += direction > 0 ? moved : -moved;
    return 1;
}

// ---- pattern searches -----------------------------------------------------

// The editor's pattern cache. The compiled code of the last pattern is kept
// with what it was compiled under (the pattern, the case flag and the
// upper-case table), so a loop that searches for one pattern compiles it
// once; any difference compiles afresh.
struct PatternCache {
    // The editor's pattern record: its match registers describe the last
    // successful pattern search; its pattern stays null until the first one.
    qwel::Regexp regexp;
    unsigned char code[qwel::REGEXP_CODE_SIZE]; // compiled code of `pattern`
    std::string pattern;        // the pattern in `code`; regexp.pattern points into it
    int case_flag = -1;         // CASE_SEARCH it was compiled under; -1 before the first
    unsigned char upper[256];   // the upper-case table it was compiled under
    bool valid = false;         // `code` holds a usable compilation
    SearchKey literal_key;      // pre-search key for the pattern's required literal
    int literal_direction = 0;  // 1 or -1: the direction literal_key is prepared for; 0 not prepared
    // The pattern with "^" in front, for the backward search (anchored_variant).
    qwel::Regexp anchored;
    unsigned char anchored_code[2 * qwel::REGEXP_CODE_SIZE];
    std::string anchored_pattern; // anchored.pattern points into it
    int anchored_state = 0;       // 0 not made, 1 ready, -1 not usable
};
static PatternCache Cache;

// End of l's text before its newline.
static int text_end(const Line* l) {
    return line_ends_in_newline(l) ? l->len - 1 : l->len;
}

// Compiles pattern into the editor's record. A literal upper-cased by "\C"
// must be looked for ignoring case even when the search respects case:
// *literal_cs gets the case flag for the pre-search.
static int compile_pattern(const char* pattern, int* literal_cs) {
    qwel::Regexp& r = Cache.regexp;
    *literal_cs = CASE_SEARCH && !strstr(pattern, "\\C");
    qwel::init_case_tables();
    if (Cache.valid && Cache.case_flag == CASE_SEARCH && Cache.pattern == pattern &&
        memcmp(Cache.upper, qwel::Upper_Case_Table, sizeof Cache.upper) == 0) {
        for (int g = 1; g < 10; g++) {
            r.begin[g] = -1;
            r.length[g] = 0;
        }
        return 1;
    }
    qwel::Regexp_Abort_Flag = &Keyboard_Quit;
    Cache.valid = false;
    Cache.literal_direction = 0;
    Cache.anchored_state = 0;
    Cache.pattern = pattern;
    r.pattern = Cache.pattern.c_str();
    r.code = Cache.code;
    r.code_size = qwel::REGEXP_CODE_SIZE;
    r.case_sensitive = CASE_SEARCH;
    if (qwel::regexp_compile(&r) != 0) {
        error("Unable to compile pattern.");
        return 0;
    }
    Cache.valid = true;
    Cache.case_flag = CASE_SEARCH;
    memcpy(Cache.upper, qwel::Upper_Case_Table, sizeof Cache.upper);
    return 1;
}

// The compiled pattern with "^" in front (one attempt at the start of the
// text), for the backward search's tries; null when it cannot be had. Its
// code buffer is larger than the pattern's own, so a pattern that compiled
// always compiles here too, silently.

static qwel::Regexp* anchored_variant() {
    if (Cache.anchored_state == 0) {
        Cache.anchored_state = -1;
        Cache.anchored_pattern = "^" + Cache.pattern;
        qwel::Regexp& a = Cache.anchored;
        a = qwel::Regexp{};
        a.pattern = Cache.anchored_pattern.c_str();
        a.code = Cache.anchored_code;
        a.code_size = static_cast<int>(sizeof Cache.anchored_code);
        a.case_sensitive = Cache.case_flag;
        if (qwel::regexp_compile(&a) == 0 && a.anchored) Cache.anchored_state = 1;
    }
    return Cache.anchored_state == 1 ? &Cache.anchored : nullptr;
}

// The prepared pre-search key of the compiled pattern, or null when the
// pattern has no required literal of two bytes or more.
static const SearchKey* literal_key(int direction, int literal_cs) {
    const qwel::Regexp& r = Cache.regexp;
    if (!r.has_literal || strlen(r.literal) < 2) return nullptr;
    int dir = direction > 0 ? 1 : -1;
    if (Cache.literal_direction != dir) {
        if (prepare_search_key(r.literal, dir, literal_cs, &Cache.literal_key) < 2) return nullptr;
        Cache.literal_direction = dir;
    }
    return &Cache.literal_key;
}

int re_search(const char* pattern, int direction) {
    int literal_cs;
    if (!compile_pattern(pattern, &literal_cs)) return 0;
    qwel::Regexp& r = Cache.regexp;
    if (r.is_plain) {
        int n = search_lines(pattern, direction, 0);
        if (!n) return 0;
        r.begin[0] = Point;
        r.length[0] = n;
        r.offset = 0;
        return n + 1;
    }
    if (r.anchored) {
        if (direction > 0 && Point != 0) {
            if (!step_line(1)) return 0;
        } else if (direction <= 0 && Point == 0) {
            if (!step_line(-1)) return 0;
            Point = text_end(CLine);
        }
    }
    // Lines without the required literal are skipped by the table scanner.
    const SearchKey* pre = literal_key(direction, literal_cs);
    for (;;) {
        int at = Point;
        if (pre) {
            Line* was = CLine;
            if (!search_prepared(pre, 0)) return 0;
            if (CLine != was) at = direction > 0 ? 0 : text_end(CLine);
        }
        Point = at;
        if (direction > 0) {
            const unsigned char* d = line_span_from(CLine, Point);
            if (qwel::regexp_match(d + Point, CLine->len - Point, &r)) {
                r.offset = Point;
                Point = r.offset + r.begin[0];
                return r.length[0] + 1;
            }
        } else {
            int end = Point < text_end(CLine) ? Point : text_end(CLine);
            const unsigned char* d = line_span(CLine, 0, end);
            if (qwel::regexp_match(d, end, &r)) {
                r.offset = 0;
                if (!r.anchored) {
                    // The right-most match that starts before the point: try
                    // the starts q = end - 1, end - 2... Once a try from q + 1
                    // has failed, no match starts after q, so a try from q
                    // can only succeed at q itself: the anchored form of the
                    // pattern makes it one attempt instead of a scan.
                    qwel::Regexp* a = anchored_variant();
                    for (int q = end - 1; q >= 0; q--) {
                        if (a ? !qwel::regexp_match(d + q, end - q, a) : !qwel::regexp_match(d + q, end - q, &r))
                            continue;
                        if (a) {
                            memcpy(r.begin, a->begin, sizeof r.begin);
                            memcpy(r.length, a->length, sizeof r.length);
                        }
                        r.offset = q;
                        break;
                    }
                }
                Point = r.offset + r.begin[0];
                return r.length[0] + 1;
            }
        }
        if (Keyboard_Quit) return 0;
        if (!step_line(direction > 0 ? 1 : -1)) return 0;
        if (direction <= 0) Point = text_end(CLine);
    }
}

int re_search_keep_point(const char* pattern, int direction) {
    Line* line = CLine;
    int point = Point;
    int linenum = LineNum;
    int r = re_search(pattern, direction);
    if (!r) {
        CLine = line;
        Point = point;
        LineNum = linenum;
    }
    return r;
}

// The last match is usable: a pattern search was made, it matched, and the
// match lies on the current line ending before the end of its text.
static bool match_usable() {
    const qwel::Regexp& r = Cache.regexp;
    return r.pattern && r.begin[0] != -1 && r.begin[0] + r.length[0] + r.offset < CLine->len;
}

int replace_match(const char* replacement, int literal) {
    if (!match_usable()) return 0;
    // The text would be changed before the deletion refuses; refuse first.
    if (refuse_read_only(CBuf)) return 0;
    const qwel::Regexp& r = Cache.regexp;
    int start = r.begin[0] + r.offset;
    int len = r.length[0];
    if (literal) {
        Point = start;
        delete_chars(len);
        insert_string(replacement);
        return 1;
    }
    // The expansion is built from the groups as they stand in the line.
    // Deleting the match and then inserting the expansion at its start puts
    // every mark where inserting after the match and then deleting it would,
    // and needs no room beyond the line's own when the text does not grow.
    char small[64];
    std::string big;
    char* out = small;
    int n = 0, cap = static_cast<int>(sizeof small);
    auto put = [&](const char* b, int k) {
        if (n + k > cap) {
            if (out == small) big.assign(small, static_cast<size_t>(n));
            big.resize(static_cast<size_t>(2 * (n + k)));
            out = big.data();
            cap = static_cast<int>(big.size());
        }
        memcpy(out + n, b, static_cast<size_t>(k));
        n += k;
    };
    for (const char* p = replacement; *p; p++) {
        char c = *p;
        if (c == '\n') continue;
        if (c != '\\') {
            put(&c, 1);
            continue;
        }
        c = *++p;
        if (!c) break;
        if (c == '\\') {
            put(&c, 1);
        } else if (c == '&' || (c >= '0' && c <= '9')) {
            int g = c == '&' ? 0 : c - '0';
            int b = r.begin[g] + r.offset, k = r.length[g];
            // A group left open by the pattern has no settled length.
            if (r.begin[g] != -1 && k > 0 && b + k <= CLine->len)
                put(reinterpret_cast<const char*>(line_span(CLine, b, b + k) + b), k);
        }
    }
    Point = start;
    delete_chars(len);
    insert_chunk(reinterpret_cast<const unsigned char*>(out), n);
    return 1;
}

int regexp_nth_match(int n, const unsigned char** out, int* len) {
    *out = nullptr;
    *len = 0;
    if (!match_usable()) return 0;
    const qwel::Regexp& r = Cache.regexp;
    if (n < 1 || n > 9 || r.begin[n] == -1) return 1;
    if (r.length[n] <= 0 || r.begin[n] + r.offset + r.length[n] > CLine->len) return 1;
    int at = r.begin[n] + r.offset;
    *out = line_span(CLine, at, at + r.length[n]) + at;
    *len = r.length[n];
    return 1;
}

// ---- searches in files -----------------------------------------------------

int search_file(const char* file, const char* pattern, int max, int (*push)(const unsigned char*, int)) {
    int literal_cs;
    if (!compile_pattern(pattern, &literal_cs)) return 0;
    qwel::Regexp& r = Cache.regexp;
    SearchKey* k = &Search_Key;
    Search_Key_From.valid = false;
    bool filter = false;
    if (r.is_plain) {
        if (prepare_search_key(pattern, 1, CASE_SEARCH, k) < 1) return 0;
        filter = true;
    } else if (r.has_literal) {
        if (prepare_search_key(r.literal, 1, literal_cs, k) < 1) return 0;
        filter = true;
    }
    Line_Reader* rd = open_reader(file, 0, 1);
    if (!rd) return 0;
    int count = 0;
    int len;
    while (const char* line = read_line(rd, &len)) {
        auto* t = reinterpret_cast<const unsigned char*>(line);
        if (filter) {
            if (len < k->length || !find_key(t, t + len, k)) continue;
            if (!r.is_plain && !qwel::regexp_match(t, len, &r)) continue;
        } else if (!qwel::regexp_match(t, len, &r)) {
            continue;
        }
        count++;
        if (!push(t, len)) break;
        if (max > 0 && count >= max) break;
    }
    close_reader(rd);
    return count;
}

// The line begins with s (case respected).
static bool starts_with(const char* line, int len, const char* s) {
    size_t n = strlen(s);
    return static_cast<size_t>(len) >= n && memcmp(line, s, n) == 0;
}

int insert_file_region(const char* file, const char* begin, const char* end) {
    Line_Reader* rd = open_reader(file, 0, 1);
    if (!rd) return -1;
    int len;
    const char* line;
    while ((line = read_line(rd, &len)) && !starts_with(line, len, begin)) {}
    if (!line) {
        close_reader(rd);
        return 0;
    }
    full_update_pending = 1;
    insert_chunk(reinterpret_cast<const unsigned char*>(line), len);
    int count = 1;
    while ((line = read_line(rd, &len)) && !starts_with(line, len, end)) {
        insert_chunk(reinterpret_cast<const unsigned char*>(line), len);
        if (Error_Code) break;
        count++;
    }
    close_reader(rd);
    return count;
}

// ---- replacing characters at the point -------------------------------------

int replace_chars(int n, const char* text) {
    if (refuse_read_only(CBuf)) return 1;
    if (n < 0) return 0;
    int m = static_cast<int>(strlen(text));
    bool preserve = REPLACE_PRESERVE_CASE && n == m;
    // Walk over up to n characters (a newline counts as one), keeping the
    // old text when its case pattern is wanted.
    std::string old;
    int k = 0;
    {
        Line* l = CLine;
        int p = Point;
        while (k < n) {
            int end = l->len;
            if (p < end) {
                int take = end - p;
                if (take > n - k) take = n - k;
                if (preserve) old.append(reinterpret_cast<const char*>(line_span(l, p, p + take) + p), static_cast<size_t>(take));
                k += take;
                p += take;
                continue;
            }
            if (l == CBuf->last_line || !l->next) break;
            l = l->next;
            p = 0;
        }
    }
    if (k != m) preserve = false;
    if (k > 0) delete_chars(k);
    if (Error_Code) return 0;
    std::string rep(text, static_cast<size_t>(m));
    if (preserve) {
        const unsigned char* up = upper_case_table();
        const unsigned char* low = lower_case_table();
        for (int i = 0; i < m; i++) {
            auto c = static_cast<unsigned char>(old[static_cast<size_t>(i)]);
            auto r = static_cast<unsigned char>(rep[static_cast<size_t>(i)]);
            if (up[c] != c) rep[static_cast<size_t>(i)] = static_cast<char>(low[r]);
            else if (low[c] != c) rep[static_cast<size_t>(i)] = static_cast<char>(up[r]);
        }
    }
    insert_text(rep.data(), m);
    return m;
}

} // namespace mox
