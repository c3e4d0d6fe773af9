// edit/search.cpp -- the search engine (a prepared key with a Horspool skip
// table, a forward and a backward scanner), the plain and pattern searches
// over the current buffer's lines, the last-match operations, the searches
// in files and replace_chars.
#include "edit/search.h"

#include "main/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstring>
#include <string>

namespace mox {

// ---- case tables and error reporting (interim) -----------------------------

// Latin-1 case pairs; replaced by the interpreter's case tables once shared.
static unsigned char Up_Table[256], Low_Table[256];
static bool Case_Ready = false;
static void init_case() {
    for (int c = 0; c < 256; c++) Up_Table[c] = Low_Table[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; c++) { Up_Table[c] = static_cast<unsigned char>(c - 32); Low_Table[c - 32] = static_cast<unsigned char>(c); }
    for (int c = 0xE0; c <= 0xFE; c++) {
        if (c == 0xF7) continue;
        Up_Table[c] = static_cast<unsigned char>(c - 32);
        Low_Table[c - 32] = static_cast<unsigned char>(c);
    }
    Case_Ready = true;
}
static const unsigned char* upper_case_table() { if (!Case_Ready) init_case(); return Up_Table; }
static const unsigned char* lower_case_table() { if (!Case_Ready) init_case(); return Low_Table; }
static void search_error(const char* s) { error(s); }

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
        while (p < end) {
            unsigned char c = *p;
            if (c == last) {
                if (memcmp(p - n + 1, key, static_cast<size_t>(n - 1)) == 0) return p - n + 1;
                p++;
            } else {
                p += k->skip[c];
            }
        }
        return nullptr;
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

int search_lines(const char* key, int direction, int budget) {
    SearchKey* k = &Search_Key;
    int n = prepare_search_key(key, direction, CASE_SEARCH, k);
    if (n < 1) return 0;
    Line* l = CLine;
    int moved = 0;
    const unsigned char* hit;
    if (direction > 0) {
        hit = scan_forward(l->data + Point, l->data + l->len, k);
        while (!hit) {
            if (l == CBuf->last_line || !l->next) return 0;
            l = l->next;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            hit = scan_forward(l->data, l->data + l->len, k);
        }
        LineNum += moved;
    } else {
        // Only matches that start before the point count on the current line.
        int end = Point + n - 1;
        if (end > l->len) end = l->len;
        hit = Point ? scan_backward(l->data, l->data + end, k) : nullptr;
        while (!hit) {
            if (l == CBuf->first_line || !l->prev) return 0;
            l = l->prev;
            moved++;
            if (budget > 0 && --budget == 0) return 0;
            hit = scan_backward(l->data, l->data + l->len, k);
        }
        LineNum -= moved;
    }
    CLine = l;
    Point = static_cast<int>(hit - l->data);
    return n;
}

// The first n bytes of l equal key (through the upper-case table when folding).
static bool line_begins_with(const Line* l, const unsigned char* key, int n, const unsigned char* up) {
    if (l->len < n) return false;
    if (!up) return memcmp(l->data, key, static_cast<size_t>(n)) == 0;
    for (int i = 0; i < n; i++)
        if (up[l->data[i]] != up[key[i]]) return false;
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

// ---- replacing characters at the point -------------------------------------

int replace_chars(int n, const char* text) {
    if (CBuf->flags & READ_ONLY) {
        error("Buffer is read only!");
        return 1;
    }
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
                if (preserve) old.append(reinterpret_cast<const char*>(l->data + p), static_cast<size_t>(take));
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
