// qwel/regex.cpp -- the pattern compiler and the backtracking matcher.
//
// Code layout: a sequence of items, an operation byte and its operands, ended
// by a zero byte. A repetition mark in the operation byte (0x80 "*", 0x40 "+",
// 0x20 "?", 0x10 interval) applies to that single item; an interval item has
// its minimum and maximum counts after its operands.
#include "qwel/regex.h"

#include <cstring>

#include "qwel/casetab.h"
#include "qwel/qwel.h"

namespace qwel {

const std::atomic<int>* Regexp_Abort_Flag = nullptr;
bool Regexp_Memo_Enabled = true;
long Regexp_Budget_Base = 4000000;
long Regexp_Budget_Per_Byte = 24;
long Regexp_Last_Steps = 0;

// ---- code items -------------------------------------------------------------

enum : unsigned char {
    OP_END = 0,
    OP_LITERAL = 1,     // one byte operand
    OP_SET = 2,         // 32-byte bit set
    OP_ANY = 3,         // any byte but newline
    OP_BOL = 4,         // first item only: match starts at the text start
    OP_EOL = 5,         // last item only: end of text or a newline next
    OP_BACKREF = 6,     // group number operand
    OP_OPEN = 7,
    OP_CLOSE = 8,
    OP_DIGIT = 9,
    OP_WORD_BEGIN = 10,
    OP_WORD_END = 11,
    OP_RESPECT_CASE = 0x84,
    OP_IGNORE_CASE = 0x85,
};
enum : unsigned char {
    MARK_STAR = 0x80,
    MARK_PLUS = 0x40,
    MARK_OPT = 0x20,
    MARK_INTERVAL = 0x10,
    MARKS = 0xF0,
};

static bool is_case_item(unsigned char op) { return op == OP_RESPECT_CASE || op == OP_IGNORE_CASE; }

// Size of the item at c, operands and interval counts included.
static int item_size(const unsigned char* c) {
    unsigned char op = c[0];
    if (is_case_item(op)) return 1;
    int size = 1;
    switch (op & 0x0F) {
    case OP_LITERAL: case OP_BACKREF: size = 2; break;
    case OP_SET: size = 33; break;
    }
    if (op & MARK_INTERVAL) size += 2;
    return size;
}

static bool is_marked(unsigned char op) { return !is_case_item(op) && (op & MARKS) != 0; }

// ---- word table -------------------------------------------------------------

static unsigned char Word_Table[256];
static bool Word_Table_Ready = false;

static void init_word_table() {
    if (Word_Table_Ready) return;
    Word_Table_Ready = true;
    for (int c = 0; c < 256; c++) {
        bool w = c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                 (c >= 'A' && c <= 'Z') || (c >= 0x80 && c <= 0x9A) ||
                 (c >= 0xA0 && c <= 0xA5) || (c >= 0xE1 && c <= 0xEB);
        Word_Table[c] = w;
    }
}

// ---- compiler ---------------------------------------------------------------

static void set_bit(unsigned char* bits, unsigned char c) { bits[c >> 3] |= (unsigned char)(1 << (c & 7)); }

static void add_to_set(unsigned char* bits, unsigned char c, bool ignore) {
    set_bit(bits, c);
    if (ignore) {
        set_bit(bits, upper_case(c));
        set_bit(bits, lower_case(c));
    }
}

static bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads a decimal count of at most 255 at pat[*i]; false if there is none or
// it is larger.
static bool read_count(const unsigned char* pat, int* i, int* value) {
    if (!is_digit(pat[*i])) return false;
    int v = 0;
    while (is_digit(pat[*i])) {
        v = v * 10 + (pat[*i] - '0');
        if (v > 255) return false;
        (*i)++;
    }
    *value = v;
    return true;
}

static bool at_close_brace(const unsigned char* pat, int i) { return pat[i] == '\\' && pat[i + 1] == '}'; }

// Picks the required literal of a compiled pattern that is not plain: the
// longest run of consecutive literal items (the first of equal runs; with no
// run of two or more, the last single literal), copied up to its first
// repeated item.
static void find_required_literal(Regexp* r, int code_len) {
    const unsigned char* code = r->code;
    bool ignore = r->case_sensitive == 0;
    int best_at = -1, best_len = 0, last_single = -1;
    bool best_ignore = false, single_ignore = false;
    int run_at = -1, run_len = 0;
    bool run_ignore = false;
    for (int ci = 0; ci < code_len; ci += item_size(code + ci)) {
        unsigned char op = code[ci];
        bool literal = !is_case_item(op) && (op & 0x0F) == OP_LITERAL;
        if (literal) {
            if (run_len == 0) { run_at = ci; run_ignore = ignore; }
            run_len++;
        }
        if (!literal || ci + item_size(code + ci) >= code_len) {
            if (run_len >= 2 && run_len > best_len) { best_at = run_at; best_len = run_len; best_ignore = run_ignore; }
            if (run_len == 1) { last_single = run_at; single_ignore = run_ignore; }
            run_len = 0;
        }
        if (op == OP_IGNORE_CASE) ignore = true;
        if (op == OP_RESPECT_CASE) ignore = false;
    }
    if (best_at < 0) { best_at = last_single; best_ignore = single_ignore; }
    r->has_literal = 0;
    r->literal[0] = 0;
    if (best_at < 0) return;
    // A run compiled under "\C" holds upper-cased bytes: a caller that
    // respects case would look for the wrong text, so offer no literal.
    if (best_ignore && r->case_sensitive != 0) return;
    int k = 0;
    for (int ci = best_at; k < 15 && ci < code_len; ci += 2) {
        unsigned char op = code[ci];
        if (is_case_item(op) || (op & 0x0F) != OP_LITERAL || is_marked(op)) break;
        r->literal[k++] = (char)code[ci + 1];
    }
    r->literal[k] = 0;
    r->has_literal = k > 0;
}

int regexp_compile(Regexp* r) {
    init_word_table();
    init_case_tables();
    for (int g = 1; g <= 9; g++) { r->begin[g] = -1; r->length[g] = 0; }
    r->has_literal = 0;
    r->anchored = 0;
    r->literal[0] = 0;
    r->is_plain = 0;
    r->min_length = 0;

    const unsigned char* pat = (const unsigned char*)r->pattern;
    unsigned char* code = r->code;
    int size = r->code_size;
    if (pat == nullptr || code == nullptr || size < 8) return 1;

    int pos = 0, i = 0;
    bool ignore = r->case_sensitive == 0;
    bool backslash = false;
    int last_item = -1;       // code offset of the item a suffix would apply to
    bool last_counts = false; // that item counts one byte in the minimum length
    int groups = 0, closed = 0;
    bool group_open = false;
    int min_len = 0;

    if (pat[0] == '^') { code[pos++] = OP_BOL; r->anchored = 1; i = 1; }

    while (pat[i] != 0) {
        if (pos >= size - 5) {
            qwel_error("Pattern large to be compiled.");
            return i + 1;
        }
        int start = i;
        unsigned char c = pat[i++];
        switch (c) {
        case '$':
            if (pat[i] == 0) { code[pos++] = OP_EOL; last_item = -1; continue; }
            break;
        case '.':
            last_item = pos; last_counts = true;
            code[pos++] = OP_ANY; min_len++;
            continue;
        case '[': {
            unsigned char bits[32] = {};
            bool negate = false, first = true;
            if (pat[i] == '^') { negate = true; i++; }
            for (;;) {
                unsigned char b = pat[i];
                if (b == 0) return i + 1;
                if (b == ']' && !first) { i++; break; }
                first = false;
                i++;
                if (b == '\\') {
                    unsigned char e = pat[i];
                    if (e == 0) return i + 1;
                    i++;
                    b = e == 't' ? 9 : e == 'n' ? 10 : e;
                }
                if (pat[i] == '-' && pat[i + 1] != 0) {
                    unsigned char hi = pat[i + 1];  // taken literally
                    i += 2;
                    if (hi > b) {
                        for (int x = b; x <= hi; x++) add_to_set(bits, (unsigned char)x, ignore);
                    } else {
                        add_to_set(bits, b, ignore);
                        add_to_set(bits, hi, ignore);
                    }
                } else {
                    add_to_set(bits, b, ignore);
                }
            }
            if (negate) {
                set_bit(bits, '\n');
                for (unsigned char& b : bits) b = (unsigned char)~b;
            }
            if (pos + 33 >= size) return start + 1;  // no room: fails quietly
            last_item = pos; last_counts = true;
            code[pos++] = OP_SET;
            memcpy(code + pos, bits, 32);
            pos += 32;
            min_len++;
            continue;
        }
        case '*': case '+': case '?':
            if (last_item < 0) break;  // nothing to repeat: an ordinary byte
            code[last_item] |= c == '*' ? MARK_STAR : c == '+' ? MARK_PLUS : MARK_OPT;
            if (c != '+' && last_counts) min_len--;
            last_item = -1;
            continue;
        case '\\': {
            backslash = true;
            unsigned char e = pat[i];
            if (e == 0) return start + 1;
            i++;
            switch (e) {
            case '(':
                if (group_open || groups == 9) return start + 1;
                group_open = true; groups++;
                code[pos++] = OP_OPEN;
                continue;
            case ')':
                if (!group_open) return start + 1;
                group_open = false; closed = groups;
                code[pos++] = OP_CLOSE;
                continue;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                if (e - '0' > closed) return start + 1;
                last_item = pos; last_counts = false;
                code[pos++] = OP_BACKREF;
                code[pos++] = (unsigned char)(e - '0');
                continue;
            case 'd':
                last_item = pos; last_counts = true;
                code[pos++] = OP_DIGIT; min_len++;
                continue;
            case '<': code[pos++] = OP_WORD_BEGIN; last_item = -1; continue;
            case '>': code[pos++] = OP_WORD_END; last_item = -1; continue;
            case 'C': code[pos++] = OP_IGNORE_CASE; ignore = true; continue;
            case 'c': code[pos++] = OP_RESPECT_CASE; ignore = false; continue;
            case 'e': c = 27; break;
            case 'n': c = '\n'; break;
            case 't': c = '\t'; break;
            case '{': {
                if (last_item < 0) { c = '{'; break; }
                int j = i, lo = 0, hi = 0;
                if (!read_count(pat, &j, &lo)) return j + 1;
                if (at_close_brace(pat, j)) {
                    hi = lo; j += 2;
                } else if (pat[j] == ',') {
                    j++;
                    if (at_close_brace(pat, j)) {
                        hi = 255; j += 2;
                    } else {
                        if (!read_count(pat, &j, &hi)) return j + 1;
                        if (!at_close_brace(pat, j)) return j + 1;
                        j += 2;
                    }
                } else {
                    return j + 1;
                }
                // The counts follow the item's operands, which may not be
                // the last bytes written (a group mark can follow).
                int end = last_item + item_size(code + last_item);
                memmove(code + end + 2, code + end, (size_t)(pos - end));
                code[end] = (unsigned char)lo;
                code[end + 1] = (unsigned char)hi;
                pos += 2;
                code[last_item] |= MARK_INTERVAL;
                if (last_counts) min_len += lo - 1;
                last_item = -1;
                i = j;
                continue;
            }
            default: c = e; break;
            }
            break;
        }
        }
        last_item = pos; last_counts = true;
        code[pos++] = OP_LITERAL;
        code[pos++] = ignore ? upper_case(c) : c;
        min_len++;
    }
    code[pos] = OP_END;

    r->min_length = min_len > 0 ? min_len : 0;
    bool plain = !backslash && !r->anchored;
    for (int ci = 0; plain && ci < pos; ci += item_size(code + ci))
        if (code[ci] != OP_LITERAL) plain = false;
    r->is_plain = plain;
    if (plain) {
        int k = 0;
        while (k < 15 && pat[k] != 0) { r->literal[k] = (char)pat[k]; k++; }
        r->literal[k] = 0;
        r->has_literal = 1;
    } else {
        find_required_literal(r, pos);
    }
    return 0;
}

// ---- matcher ----------------------------------------------------------------

// What the matcher remembers about one repeated item during one match.
struct RepMemo {
    int fail_lo, fail_hi;  // continuing the pattern after the item fails from every position in [lo, hi]
    int run_lo, run_hi;    // text[run_lo..run_hi) all match the item and text[run_hi] does not (or is the end)
};

constexpr int MEMO_SPAN = 1024;  // items at code offsets beyond this are not memoised

struct Matcher {
    Regexp* r;
    const unsigned char* text;  // the text handed to regexp_match
    int n;                      // its length
    const unsigned char* code;
    bool memo;                  // no back-references: a continuation's outcome depends only on where it starts
    bool stopped;               // abort flag seen or budget spent: unwind
    bool too_complex;           // the budget was spent
    long steps, budget, next_poll;
    RepMemo* memos;             // indexed by code offset; only repeated items are initialised
};

static bool poll(Matcher& m) {
    if (m.stopped) return false;
    if (Regexp_Abort_Flag && Regexp_Abort_Flag->load(std::memory_order_relaxed)) {
        m.stopped = true;
        return false;
    }
    // Without back-references the memory of failed continuations keeps the
    // work linear in the text: only matches that cannot use it have a budget.
    if (!m.memo && m.steps > m.budget) {
        m.stopped = m.too_complex = true;
        return false;
    }
    m.next_poll = m.steps + 4096;
    return true;
}

static inline bool tick(Matcher& m, long k) {
    m.steps += k;
    return m.steps < m.next_poll || poll(m);
}

// Does the single-byte item at ip (literal, set, ".", "\d") accept byte t?
static inline bool byte_matches(const unsigned char* ip, unsigned char t, bool fold) {
    switch (ip[0] & 0x0F) {
    case OP_LITERAL: return (fold ? upper_case(t) : t) == ip[1];
    case OP_SET: {
        unsigned char u = fold ? upper_case(t) : t;
        return (ip[1 + (u >> 3)] >> (u & 7)) & 1;
    }
    case OP_ANY: return t != '\n';
    case OP_DIGIT: return is_digit(t);
    }
    return false;
}

static void note_failures(RepMemo* rm, int lo, int hi) {
    if (lo > hi) return;
    bool empty = rm->fail_lo > rm->fail_hi;
    if (!empty && lo <= rm->fail_hi + 1 && rm->fail_lo <= hi + 1) {
        if (lo < rm->fail_lo) rm->fail_lo = lo;
        if (hi > rm->fail_hi) rm->fail_hi = hi;
    } else {
        rm->fail_lo = lo;
        rm->fail_hi = hi;
    }
}

// Matches the code from ci against the text from p. fold: case is ignored
// here; counter: the next group to open. Returns the end of the match or -1.
static int match_here(Matcher& m, int ci, int p, bool fold, int counter) {
    const unsigned char* code = m.code;
    const unsigned char* t = m.text;
    const int n = m.n;
    Regexp* r = m.r;
    long work = 0;
    for (;; work++) {
        unsigned char op = code[ci];
        if (op == OP_END) { m.steps += work >> 2; return p; }
        if (op == OP_RESPECT_CASE) { fold = false; ci++; continue; }
        if (op == OP_IGNORE_CASE) { fold = true; ci++; continue; }
        int base = op & 0x0F;
        if ((op & MARKS) == 0) {
            switch (base) {
            case OP_LITERAL:
                if (p >= n || (fold ? upper_case(t[p]) : t[p]) != code[ci + 1]) break;
                p++; ci += 2;
                continue;
            case OP_SET: case OP_ANY: case OP_DIGIT:
                if (p >= n || !byte_matches(code + ci, t[p], fold)) break;
                p++; ci += item_size(code + ci);
                continue;
            case OP_BOL:
                if (p != 0) break;
                ci++;
                continue;
            case OP_EOL:
                if (p != n && t[p] != '\n') break;
                ci++;
                continue;
            case OP_BACKREF: {
                int g = code[ci + 1];
                if (g > counter || r->begin[g] < 0) break;
                int len = r->length[g];
                if (len < 0 || len > n - p || memcmp(t + p, t + r->begin[g], (size_t)len) != 0) break;
                work += len >> 3;
                p += len; ci += 2;
                continue;
            }
            case OP_OPEN:
                if (counter <= 9) {
                    r->begin[counter] = p;
                    if (counter < 9) r->begin[counter + 1] = -1;
                }
                ci++;
                continue;
            case OP_CLOSE:
                if (counter <= 9) r->length[counter] = p - r->begin[counter];
                counter++; ci++;
                continue;
            case OP_WORD_BEGIN:
                if (p == 0) { ci++; continue; }
                if (p >= n || Word_Table[t[p - 1]] || !Word_Table[t[p]]) break;
                ci++;
                continue;
            case OP_WORD_END:
                if (p < n && Word_Table[t[p]]) break;
                ci++;
                continue;
            }
            m.steps += work >> 2;
            return -1;
        }

        // An item with a repetition mark: its required occurrences, then as
        // many more as allowed, then the rest of the code from the longest
        // take down to the shortest.
        int operand = base == OP_SET ? 32 : (base == OP_LITERAL || base == OP_BACKREF) ? 1 : 0;
        int next = ci + 1 + operand + ((op & MARK_INTERVAL) ? 2 : 0);
        int required, extra;  // extra < 0: unlimited
        if (op & MARK_STAR) { required = 0; extra = -1; }
        else if (op & MARK_PLUS) { required = 1; extra = -1; }
        else if (op & MARK_OPT) { required = 0; extra = 1; }
        else {
            required = code[ci + 1 + operand];
            int most = code[ci + 2 + operand];
            extra = most > required ? most - required : 0;
        }
        m.steps += work >> 2;  // plain items are cheap: four to a step
        work = 0;
        if (!tick(m, 1)) return -1;
        RepMemo* rm = ci < MEMO_SPAN ? &m.memos[ci] : nullptr;

        int step = 1;      // bytes per occurrence
        int available;     // occurrences available from p, at most required + extra
        if (base == OP_BACKREF) {
            int g = code[ci + 1];
            if (g > counter || r->begin[g] < 0) return -1;
            step = r->length[g];
            if (step <= 0) {
                // Occurrences of an empty group are empty: take none.
                ci = next;
                continue;
            }
            const unsigned char* group = t + r->begin[g];
            int cap = extra < 0 ? n : required + extra;
            available = 0;
            for (int q = p; available < cap && step <= n - q; q += step) {
                if (memcmp(t + q, group, (size_t)step) != 0) break;
                available++;
                if (!tick(m, 1 + (step >> 5))) return -1;
            }
        } else if (base == OP_LITERAL || base == OP_SET || base == OP_ANY || base == OP_DIGIT) {
            long cap = extra < 0 ? (long)(n - p) : (long)required + extra;
            if (cap > n - p) cap = n - p;
            int limit = p + (int)cap;
            int end;
            if (rm && rm->run_lo <= p && p <= rm->run_hi) {
                end = rm->run_hi;
            } else {
                // Scan to the end of the run, not just to the limit, so that
                // later entries into the same run find it in the cache.
                int q = p;
                while (q < n && byte_matches(code + ci, t[q], fold)) {
                    q++;
                    if (rm && q == rm->run_lo) break;
                }
                if (!tick(m, 1 + ((q - p) >> 3))) return -1;
                if (rm && q == rm->run_lo && q < n) q = rm->run_hi;
                if (rm) { rm->run_lo = p; rm->run_hi = q; }
                end = q;
            }
            if (end > limit) end = limit;
            available = end - p;
        } else {
            return -1;  // no other item carries a repetition mark
        }
        if (available < required) return -1;
        int taken = available - required;
        if (extra >= 0 && taken > extra) taken = extra;
        int from = p + required * step;
        if (taken == 0) { p = from; ci = next; continue; }

        bool use_memo = m.memo && rm != nullptr;
        int top = from + taken * step;
        for (int x = top; x >= from; x -= step) {
            if (use_memo && x >= rm->fail_lo && x <= rm->fail_hi) {
                x = rm->fail_lo;  // the loop step moves below the known failures
                continue;
            }
            if (!tick(m, 1)) return -1;
            int res = match_here(m, next, x, fold, counter);
            if (res >= 0) {
                if (use_memo) note_failures(rm, x + 1, top);
                return res;
            }
            if (m.stopped) return -1;
        }
        if (use_memo) note_failures(rm, from, top);
        return -1;
    }
}

const char* regexp_match(const char* text_in, int n, Regexp* r) {
    if (r == nullptr || r->code == nullptr || n < 0 || (text_in == nullptr && n > 0)) return nullptr;
    if (n < r->min_length) return nullptr;
    init_word_table();
    init_case_tables();
    const unsigned char* text = (const unsigned char*)text_in;
    const unsigned char* code = r->code;

    RepMemo memos[MEMO_SPAN];
    Matcher m;
    m.r = r;
    m.text = text;
    m.n = n;
    m.code = code;
    m.memo = Regexp_Memo_Enabled;
    m.stopped = m.too_complex = false;
    m.steps = 0;
    m.budget = Regexp_Budget_Base + Regexp_Budget_Per_Byte * (long)n;
    m.next_poll = 4096;
    m.memos = memos;
    // Prepared before the first attempt only: most lines a search hands over
    // never get one (no lead byte).
    bool prepared = false;
    auto prepare = [&] {
        prepared = true;
        for (int ci = 0; code[ci] != OP_END; ci += item_size(code + ci)) {
            unsigned char op = code[ci];
            if (!is_case_item(op) && (op & 0x0F) == OP_BACKREF) m.memo = false;
            if (is_marked(op) && ci < MEMO_SPAN) memos[ci] = RepMemo{1, 0, -1, -2};
        }
    };

    bool fold = r->case_sensitive == 0;
    int found = -1, end = -1;
    if (code[0] == OP_BOL) {
        prepare();
        end = match_here(m, 0, 0, fold, 1);
        if (end >= 0) found = 0;
    } else {
        if (code[0] == OP_RESPECT_CASE) fold = false;
        if (code[0] == OP_IGNORE_CASE) fold = true;
        int lead_at = is_case_item(code[0]) ? 1 : 0;
        if (code[lead_at] == OP_OPEN) lead_at++;
        bool has_lead = code[lead_at] == OP_LITERAL;
        unsigned char lead = code[lead_at + 1];
        for (int start = 0; start < n; start++) {
            if (has_lead) {
                if (!fold) {
                    const void* hit = memchr(text + start, lead, (size_t)(n - start));
                    if (hit == nullptr) break;
                    start = (int)((const unsigned char*)hit - text);
                } else {
                    while (start < n && upper_case(text[start]) != lead) start++;
                    if (start >= n) break;
                }
            }
            if (!prepared) prepare();
            if (!tick(m, 1)) break;
            end = match_here(m, 0, start, fold, 1);
            if (end >= 0) { found = start; break; }
            if (m.stopped) break;
        }
    }
    Regexp_Last_Steps = m.steps;
    if (found < 0) {
        if (m.too_complex) {
            // An intrinsic's error: an ERROR_BLOCK may handle it.
            set_error(INTRINSIC_ERROR);
            qwel_error("Pattern too complex.");
        }
        return nullptr;
    }
    r->begin[0] = found;
    r->length[0] = end - found;
    return text_in + found;
}

}  // namespace qwel
