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

#include <cstring>
#include <string>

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

int prepare_search_key(const unsigned char* key, int n, int direction, int case_sensitive, SearchKey* k) {
    if (n >= 256) {
        search_error("Search string too long.");
        return -1;
    }
    k->direction = direction;
    k->case_sensitive = case_sensitive;
    const unsigned char* up = upper_case_table();
    const unsigned char* low = lower_case_table();
    for (auto& s : k->skip) s = static_cast<unsigned short>(n);
    // Walk the key in the search direction; later bytes overwrite earlier ones.
    for (int i = 0; i < n; i++) {
        int pos = direction > 0 ? i : n - 1 - i;
        unsigned char c = key[pos];
        auto v = static_cast<unsigned short>(n - 1 - i);
        if (case_sensitive) {
            k->key[pos] = c;
            k->skip[c] = v;
        } else {
            k->key[pos] = up[c];
            k->skip[up[c]] = v;
            k->skip[low[c]] = v;
        }
    }
    k->key[n] = 0;
    k->length = n;
    return n;
}

int prepare_search_key(const char* key, int direction, int case_sensitive, SearchKey* k) {
    return prepare_search_key(reinterpret_cast<const unsigned char*>(key), static_cast<int>(strlen(key)),
                              direction, case_sensitive, k);
}

static const unsigned char* scan_forward(const unsigned char* start, const unsigned char* end, const SearchKey* k) {
    const int n = k->length;
    if (end - start < n) return nullptr;
    const unsigned char* key = k->key;
    const unsigned char last = key[n - 1];
    const unsigned char* p = start + n - 1;
    if (k->case_sensitive) {
        // The C library's substring search finds the same first match and
        // uses vector instructions.
        return static_cast<const unsigned char*>(memmem(start, static_cast<size_t>(end - start), key, static_cast<size_t>(n)));
    }
    const unsigned char* up = upper_case_table();
    while (p < end) {
        unsigned char c = *p;
        unsigned s = k->skip[c];
        if (s < static_cast<unsigned>(n) && up[c] == last) {
            const unsigned char* t = p - n + 1;
            int i = 0;
            while (i < n - 1 && up[t[i]] == key[i]) i++;
            if (i == n - 1) return t;
            p++;
        } else {
            p += s;
        }
    }
    return nullptr;
}

static const unsigned char* scan_backward(const unsigned char* start, const unsigned char* end, const SearchKey* k) {
    const int n = k->length;
    if (end - start < n) return nullptr;
    const unsigned char* key = k->key;
    const unsigned char first = key[0];
    const unsigned char* up = k->case_sensitive ? nullptr : upper_case_table();
    const unsigned char* p = end - n;
    while (p >= start) {
        unsigned char c = up ? up[*p] : *p;
        if (c != first) {
            p -= k->skip[c];
            continue;
        }
        int i = 1;
        if (up) {
            while (i < n && up[p[i]] == key[i]) i++;
        } else {
            while (i < n && p[i] == key[i]) i++;
        }
        if (i == n) return p;
        p--;
    }
    return nullptr;
}

const unsigned char* find_key(const unsigned char* start, const unsigned char* end, const SearchKey* k) {
    return k->direction > 0 ? scan_forward(start, end, k) : scan_backward(start, end, k);
}

// ---- plain searches --------------------------------------------------------

// Searches with the prepared key k from the point; see search_lines.
static int search_prepared(const SearchKey* k, int budget) {
    const int n = k->length;
    Line* l = CLine;
    int moved = 0;
    const unsigned char* hit;
    const unsigned char* d;
    if (k->direction > 0) {
        d = line_span(l, Point, l->len);
        hit = scan_forward(d + Point, d + l->len, k);
        while (!hit) {
            if (l == CBuf->last_line || !l->next) return 0;
            l = l->next;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            d = line_text(l);
            hit = scan_forward(d, d + l->len, k);
        }
        LineNum += moved;
    } else {
        // Only matches that start before the point count on the current line.
        int end = Point + n - 1;
        if (end > l->len) end = l->len;
        d = line_span(l, 0, end);
        hit = Point ? scan_backward(d, d + end, k) : nullptr;
        while (!hit) {
            if (l == CBuf->first_line || !l->prev) return 0;
            l = l->prev;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            d = line_text(l);
            hit = scan_backward(d, d + l->len, k);
        }
        LineNum -= moved;
    }
    CLine = l;
    Point = static_cast<int>(hit - d);
    return n;
}

int search_lines(const char* key, int direction, int budget) {
    if (prepare_search_key(key, direction, CASE_SEARCH, &Search_Key) < 1) return 0;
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
            if (len < k->length || !scan_forward(t, t + len, k)) continue;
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
