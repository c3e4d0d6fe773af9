// qwel/basic.cpp -- the standard intrinsics of "_Basic": stack helpers,
// strings, conversions, environment, lists, pattern matching on strings,
// print_stack, qwapropos, define_case. Sprintf lives in basic_sprintf.cpp.
#include "qwel/basic.h"

#include <sys/wait.h>

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "qwel/basic_internal.h"
#include "qwel/casetab.h"
#include "qwel/internal.h"
#include "qwel/stdlib.h"

namespace qwel {

// ---- shared helpers ----------------------------------------------------------

bool PoppedString::pop() { return pop_string(&s, &owned) == 0; }

// Frees s only when pop_string reported that the popped string was owned. A borrowed string is
// left alone. putenv_intrinsic clears owned to hand its buffer to the environment.
PoppedString::~PoppedString() {
    if (owned) free(s);
}

// Character-set scratch table: one flag per byte value, refilled by each
// intrinsic that needs a set. A set string lists single bytes (no ranges).
static unsigned char Char_Set[256];

// Clears all 256 flags and then marks each byte of set. Every intrinsic shares this table, so each
// must fill it right before it calls in_set, and each fill replaces the previous set. Example:
// "ab" marks only 'a' and 'b'.
static void fill_char_set(const char* set) {
    memset(Char_Set, 0, sizeof Char_Set);
    for (const unsigned char* p = (const unsigned char*)set; *p; p++) Char_Set[*p] = 1;
}

// The cast through unsigned char keeps bytes 0x80 and above from giving a negative index.
static bool in_set(char c) { return Char_Set[(unsigned char)c] != 0; }

// Reduces any strcmp or strncmp result to -1, 0 or 1, so scripts see fixed values whatever
// magnitude the C library returns.
static int sign_of(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Pushes a malloc'd result, or records the allocation failure.
static void push_result(char* s) {
    // A null here comes from a failed allocation, such as value_to_string returning nothing, so it
    // is reported rather than pushed.
    if (s == nullptr) { set_error(MALLOC_ERROR); return; }
    push_malloced_string(s);
}

// Allocates one byte more than n for the terminator. On failure the error is already set, so
// callers only need to return.
static char* alloc_text(size_t n) {
    char* p = (char*)malloc(n + 1);
    if (p == nullptr) set_error(MALLOC_ERROR);
    return p;
}

// ---- stack -------------------------------------------------------------------

static void pop_intrinsic() {
    Object o;
    if (pop_object(&o)) return;
    free_object(&o);
}

// Pushes the popped value back and then pushes a second entry for it: strings through push_string,
// owned instances through push_user_object, and anything else as the same Object. If the push-back
// fails, the value is freed, so the stack ends one entry shorter.
static void dup_intrinsic() {
    Object o;
    if (pop_object(&o)) return;
    if (push_object(&o)) { free_object(&o); return; }
    if (o.data_type == STRING_TYPE) {
        push_string(o.value.s);
    } else if (o.data_type >= ARRAY_TYPE && o.main_type == OWNED_OBJECT) {
        push_user_object(o.value.u);
    } else {
        push_object(&o);
    }
}

// Pushes 1 when both values have the same type and equal value, otherwise 0. So an integer 1 and a
// float 1.0 compare unequal. Arrays and registered types (>= ARRAY_TYPE) are rejected with
// TYPE_MISMATCH after both values are freed.
static void case_intrinsic() {
    Object a, b;
    if (pop_object(&b)) return;
    if (pop_object(&a)) { free_object(&b); return; }
    if (a.data_type >= ARRAY_TYPE || b.data_type >= ARRAY_TYPE) {
        free_object(&a);
        free_object(&b);
        set_error(TYPE_MISMATCH);
        return;
    }
    int same = 0;
    if (a.data_type == b.data_type) {
        switch (a.data_type) {
        case STRING_TYPE: same = strcmp(a.value.s, b.value.s) == 0; break;
        case INT_TYPE: same = a.value.i == b.value.i; break;
        case FLOAT_TYPE: same = a.value.f == b.value.f; break;
        default: same = a.value.p == b.value.p; break;
        }
    }
    free_object(&a);
    free_object(&b);
    push_integer(same);
}

// ---- strings -----------------------------------------------------------------

// Appends in place: the string below is extended where it lies on the stack,
// so building a string one piece at a time costs amortised constant time per
// piece when the script stores the result back (x = strcat(x, ...)).
static void strcat_intrinsic() {
    // The top string is the appended part. The string below stays on the stack and is extended
    // there. Example: "ab" then "cd" leaves "abcd". A non-string below is popped and freed before
    // the error, so no stray value stays behind.
    PoppedString b;
    if (!b.pop()) return;
    Object* a = stack_top(0);
    if (a == nullptr) { set_error(STACK_UNDERFLOW); return; }
    if (a->data_type != STRING_TYPE) {
        Object o;
        pop_object(&o);
        free_object(&o);
        set_error(TYPE_MISMATCH);
        return;
    }
    string_append(a, b.s, strlen(b.s));
}

static void strlen_intrinsic() {
    PoppedString s;
    if (!s.pop()) return;
    push_integer((int)strlen(s.s));
}

// The top of the stack is the second argument, so b is popped before a. Swapping the pops would
// reverse the sign of the result.
static void strcmp_intrinsic() {
    PoppedString a, b;
    if (!b.pop() || !a.pop()) return;
    push_integer(sign_of(strcmp(a.s, b.s)));
}

// n is the last argument, so it comes off first. Both strings are popped even when n is negative,
// so the stack is consumed on the error path as well.
static void strncmp_intrinsic() {
    int n;
    if (pop_integer(&n)) return;
    PoppedString a, b;
    if (!b.pop() || !a.pop()) return;
    if (n < 0) { set_error(INVALID_PARAMETER); return; }
    push_integer(sign_of(strncmp(a.s, b.s, (size_t)n)));
}

// Writes a same-length copy in which each byte is replaced through the 256-entry table. Example:
// 'a' becomes 'A' with Upper_Case_Table.
static void map_case(const unsigned char* table) {
    PoppedString s;
    if (!s.pop()) return;
    size_t n = strlen(s.s);
    char* r = alloc_text(n);
    if (r == nullptr) return;
    for (size_t i = 0; i < n; i++) r[i] = (char)table[(unsigned char)s.s[i]];
    r[n] = 0;
    push_malloced_string(r);
}

// The tables are filled lazily on first use, so init_case_tables must run before the table is
// read.
static void strup_intrinsic() { init_case_tables(); map_case(Upper_Case_Table); }
static void strlow_intrinsic() { init_case_tables(); map_case(Lower_Case_Table); }

// s without the bytes of the current set at both ends.
static void push_trimmed(const char* s) {
    // Advances b past set bytes from the left, then pulls e back from the right. Example: "  ab
    // \n" with " \t\n" gives "ab". A string made only of set bytes gives "".
    const char* b = s;
    const char* e = s + strlen(s);
    while (b < e && in_set(*b)) b++;
    while (e > b && in_set(e[-1])) e--;
    push_nstring(b, (size_t)(e - b));
}

static void strtrim_intrinsic() {
    PoppedString s;
    if (!s.pop()) return;
    fill_char_set(" \t\n");
    push_trimmed(s.s);
}

// Trims both ends, then keeps only the first byte of each inner run of set bytes. Example: with
// white " \t", "  a  \t b " becomes "a b". The run keeps its own first byte, so "a\t b" becomes
// "a\tb", not "a b".
static void strcompress_intrinsic() {
    PoppedString s, white;
    if (!white.pop() || !s.pop()) return;
    fill_char_set(white.s);
    const char* b = s.s;
    const char* e = s.s + strlen(s.s);
    while (b < e && in_set(*b)) b++;
    while (e > b && in_set(e[-1])) e--;
    // Compression never lengthens the text, so the trimmed length bounds the buffer.
    char* r = alloc_text((size_t)(e - b));
    if (r == nullptr) return;
    char* w = r;
    while (b < e) {
        char c = *b++;
        *w++ = c;
        if (in_set(c))
            while (b < e && in_set(*b)) b++;
    }
    *w = 0;
    push_malloced_string(r);
}

// Replaces only the first occurrence of b. When a match is found it pushes the new string and then
// 1; otherwise it pushes only 0. Example: "hello", "l", "L" gives "heLlo" and 1. An empty b
// matches at the start, so c is prepended.
static void str_replace_intrinsic() {
    PoppedString a, b, c;
    if (!c.pop() || !b.pop() || !a.pop()) return;
    const char* at = strstr(a.s, b.s);
    if (at == nullptr) { push_integer(0); return; }
    size_t la = strlen(a.s), lb = strlen(b.s), lc = strlen(c.s);
    size_t before = (size_t)(at - a.s);
    // Because b was found inside a, lb <= la, so la - lb cannot wrap around.
    char* r = alloc_text(la - lb + lc);
    if (r == nullptr) return;
    memcpy(r, a.s, before);
    memcpy(r + before, c.s, lc);
    // The + 1 also copies the terminator of the tail.
    memcpy(r + before + lc, at + lb, la - before - lb + 1);
    if (push_malloced_string(r)) return;
    push_integer(1);
}

static void str_quote_string_intrinsic() {
    int esc;
    if (pop_integer(&esc)) return;
    PoppedString s, q;
    if (!q.pop() || !s.pop()) return;
    if (esc < 0 || esc > 255) { set_error(INVALID_PARAMETER); return; }
    fill_char_set(q.s);
    Char_Set[esc] = 1;
    size_t n = strlen(s.s), extra = 0;
    for (size_t i = 0; i < n; i++) extra += in_set(s.s[i]);
    char* r = alloc_text(n + extra);
    if (r == nullptr) return;
    char* w = r;
    for (size_t i = 0; i < n; i++) {
        if (in_set(s.s[i])) *w++ = (char)esc;
        *w++ = s.s[i];
    }
    *w = 0;
    push_malloced_string(r);
}

// beg and end are parallel: the i-th byte of beg opens a comment that the i-th byte of end closes.
// Each comment is cut from its opener through its closer. An opener with no closer drops the rest
// of the text. Example: "(" and ")" turn "a(x)b" into "ab".
static void str_uncomment_string_intrinsic(char* s, char* beg, char* end) {
    size_t nb = strlen(beg);
    if (nb != strlen(end)) {
        qwel_error("Comment delimiter length mismatch.");
        return;
    }
    char* r = copy_string(s);
    if (r == nullptr) return;
    fill_char_set(beg);
    char* p = r;
    for (;;) {
        while (*p && !in_set(*p)) p++;
        if (*p == 0) break;
        char close = end[strchr(beg, *p) - beg];
        char* q = strchr(p + 1, close);
        if (q == nullptr) { *p = 0; break; }
        // Shifting the rest down leaves p at the first byte after the comment, so the scan resumes
        // there.
        memmove(p, q + 1, strlen(q + 1) + 1);
    }
    push_malloced_string(r);
}

// Pushes the 1-based position of the first occurrence, or 0 when it is absent. An empty needle
// gives 1.
static void is_substr_intrinsic() {
    PoppedString a, b;
    if (!b.pop() || !a.pop()) return;
    const char* at = strstr(a.s, b.s);
    push_integer(at ? (int)(at - a.s) + 1 : 0);
}

// n is a 1-based start and len a byte count. A start past the end is clamped to one past the end,
// which gives "". len is clamped to what remains. Examples: "hello", 2, 3 gives "ell", and
// "hello", 9, 2 gives "".
static void substr_intrinsic() {
    int n, len;
    if (pop_integer(&len) || pop_integer(&n)) return;
    PoppedString s;
    if (!s.pop()) return;
    int total = (int)strlen(s.s);
    if (n > total) n = total + 1;
    // This check comes after the clamp, so only n below 1 is rejected.
    if (n < 1) { set_error(INVALID_PARAMETER); return; }
    int start = n - 1;
    if (len < 0) len = 0;
    if (len > total - start) len = total - start;
    push_nstring(s.s + start, (size_t)len);
}

// Replaces byte n (1-based, which must lie inside the string) with the low byte of c. A c of 0
// ends the string at that point.
static void strsub_intrinsic() {
    int n, c;
    if (pop_integer(&c) || pop_integer(&n)) return;
    PoppedString s;
    if (!s.pop()) return;
    int total = (int)strlen(s.s);
    if (n < 1 || n > total) { set_error(INVALID_PARAMETER); return; }
    char* r = copy_string(s.s);
    if (r == nullptr) return;
    r[n - 1] = (char)c;
    push_malloced_string(r);
}

// ---- conversions ---------------------------------------------------------------

static void string_intrinsic() {
    Object o;
    if (pop_object(&o)) return;
    char* t = value_to_string(&o);
    free_object(&o);
    push_result(t);
}

// Only text that qwel_guess_type classifies as an integer is converted. Anything else reports
// INTRINSIC_ERROR and pushes nothing.
static void integer_intrinsic() {
    PoppedString s;
    if (!s.pop()) return;
    if (Error_Code != 0) return;
    if (qwel_guess_type(s.s) != INT_TYPE) {
        Error_Code = INTRINSIC_ERROR;
        qwel_error("The string cannot be converted to an integer.");
        return;
    }
    int v = parse_integer(s.s);
    if (Error_Code == 0) push_integer(v);
}

// Truncates towards zero; values beyond the integer range saturate and NaN
// gives 0 (a plain conversion would be undefined there).
static int truncate_double(double f) {
    // Examples: 3.9 gives 3, -3.9 gives -3, 1e10 gives INT_MAX.
    if (std::isnan(f)) return 0;
    if (f >= 2147483647.0) return INT_MAX;
    if (f <= -2147483648.0) return INT_MIN;
    return (int)f;
}

// Integers pass through and floats are truncated. A string gives the code of its first byte: "A"
// gives 65, and "" gives 0 from its terminator. Numbers need no free_object; other types are freed
// before the mismatch is reported.
static void int_intrinsic() {
    Object o;
    if (pop_object(&o)) return;
    switch (o.data_type) {
    case INT_TYPE: push_integer(o.value.i); return;
    case FLOAT_TYPE: push_integer(truncate_double(o.value.f)); return;
    case STRING_TYPE: {
        int v = (unsigned char)o.value.s[0];
        free_object(&o);
        push_integer(v);
        return;
    }
    }
    free_object(&o);
    set_error(TYPE_MISMATCH);
}

// Only the low 8 bits are kept, so 321 gives "A". A value of 0 gives "".
static void char_intrinsic() {
    int n;
    if (pop_integer(&n)) return;
    char b[2] = {(char)(n & 0xFF), 0};
    push_string(b);
}

// Tests only the first byte. "" gives 0 because its terminator is not a digit.
static int isdigit_intrinsic(char* s) { return s[0] >= '0' && s[0] <= '9'; }

static void set_float_format_intrinsic(char* f) {
    // A longer format is cut to fit Float_Format, and the copy is always terminated.
    size_t n = strnlen(f, sizeof Float_Format - 1);
    memcpy(Float_Format, f, n);
    Float_Format[n] = 0;
}

static void make_printable_string_intrinsic(char* s) {
    // extra starts at 2 for the surrounding quotes. Each quote, backslash or newline needs one
    // more byte. Example: a"b becomes "a\"b".
    size_t n = strlen(s), extra = 2;
    for (size_t i = 0; i < n; i++) extra += s[i] == '"' || s[i] == '\\' || s[i] == '\n';
    char* r = alloc_text(n + extra);
    if (r == nullptr) return;
    char* w = r;
    *w++ = '"';
    for (size_t i = 0; i < n; i++) {
        char c = s[i];
        if (c == '"' || c == '\\') { *w++ = '\\'; *w++ = c; }
        else if (c == '\n') { *w++ = '\\'; *w++ = 'n'; }
        else *w++ = c;
    }
    *w++ = '"';
    *w = 0;
    push_malloced_string(r);
}

// ---- environment -----------------------------------------------------------------

static void getenv_intrinsic(char* name) {
    // An unset variable pushes "", so scripts cannot tell it apart from an empty one.
    const char* v = getenv(name);
    push_string(v ? v : "");
}

// putenv keeps the pointer it is given, so the entry must outlive this call. An owned string is
// handed over, and a borrowed one is copied first. On failure the entry is freed and
// INTRINSIC_ERROR is set.
static void putenv_intrinsic() {
    PoppedString s;
    if (!s.pop()) return;
    char* entry = s.owned ? s.s : copy_string(s.s);
    if (entry == nullptr) return;
    s.owned = 0;  // from here on the environment owns it
    if (putenv(entry) != 0) {
        free(entry);
        set_error(INTRINSIC_ERROR);
    }
}

// Maps the wait status the way a shell does: the exit code, 128 plus the signal number when a
// signal killed the command (9 gives 137), and -1 otherwise.
static int system_intrinsic(char* command) {
    int status = system(command);
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// ---- lists ---------------------------------------------------------------------------

static char Element_Buffer[256];

// Skips n delimiters and then copies up to the next one. Example: "a,b,c", 1, ',' gives "b". A
// negative n gives element 0. The buffer is overwritten by the next call.
const char* extract_element(const char* list, int n, int delim) {
    const char* p = list;
    for (; n > 0; n--) {
        while (*p && (unsigned char)*p != (unsigned char)delim) p++;
        if (*p == 0) { Element_Buffer[0] = 0; return Element_Buffer; }
        p++;
    }
    size_t k = 0;
    while (p[k] && (unsigned char)p[k] != (unsigned char)delim && k < sizeof Element_Buffer - 1) {
        Element_Buffer[k] = p[k];
        k++;
    }
    Element_Buffer[k] = 0;
    return Element_Buffer;
}

// Returns the 1-based position of the first element exactly equal to elem, or 0 if none matches.
// Example: "a,b,c" with "b" gives 2. An empty elem matches an empty element, so ",a" gives 1.
static int is_list_element_intrinsic(const char* list, const char* elem, int delim) {
    size_t want = strlen(elem);
    const char* p = list;
    for (int pos = 1;; pos++) {
        const char* e = p;
        while (*e && (unsigned char)*e != (unsigned char)delim) e++;
        if ((size_t)(e - p) == want && memcmp(p, elem, want) == 0) return pos;
        if (*e == 0) return 0;
        p = e + 1;
    }
}

// ---- pattern matching on strings ---------------------------------------------------------

Regexp String_Match_Regexp;
// Stays false until a compile succeeds. string_match_nth refuses to read registers while it is
// false.
static bool String_Match_Compiled = false;

// pos is 1-based. The result is 1 plus the distance of regexp_match's result from s + p, or 0 when
// nothing matches. The pattern and code pointers are cleared on every path, so the shared record
// never points at this call's buffer.
static int string_match_intrinsic(const char* s, const char* pattern, int pos) {
    Regexp& r = String_Match_Regexp;
    unsigned char code[REGEXP_CODE_SIZE];  // lives only during this call
    r.pattern = pattern;
    r.code = code;
    r.code_size = REGEXP_CODE_SIZE;
    r.case_sensitive = 1;
    String_Match_Compiled = false;
    int failed = regexp_compile(&r);
    r.begin[0] = -1;  // no whole match until this one succeeds
    if (failed) {
        r.pattern = nullptr;
        r.code = nullptr;
        qwel_error("Unable to compile pattern.");
        return 0;
    }
    String_Match_Compiled = true;
    int p = pos - 1;
    int total = (int)strlen(s);
    const char* m = nullptr;
    // Any pos outside the text is rejected, so every pos fails on an empty string.
    if (p < 0 || p >= total) {
        set_error(INVALID_PARAMETER);
    } else {
        m = regexp_match(s + p, total - p, &r);
    }
    r.pattern = nullptr;
    r.code = nullptr;
    if (m == nullptr) return 0;
    // Set only after a match, so string_match_nth can add it to register positions that are
    // relative to s + p.
    r.offset = p;
    return (int)(m - (s + p)) + 1;
}

// Accepts registers 0 to 9 only, after a successful compile and only for registers whose begin is
// not negative. It pushes the absolute start and returns the register's length.
static int string_match_nth_intrinsic(int n) {
    Regexp& r = String_Match_Regexp;
    if (n < 0 || n > 9 || !String_Match_Compiled || r.begin[n] < 0) {
        set_error(INVALID_PARAMETER);
        return 0;
    }
    push_integer(r.offset + r.begin[n]);
    return r.length[n];
}

// ---- print_stack, qwapropos, define_case ---------------------------------------------------

static void print_stack_intrinsic() {
    // Walks from the top entry down to Stack without popping anything. Each line shows the index,
    // a type label and the value. Arrays and unknown types show the label only.
    for (Object* o = Stack_Pointer - 1; o >= Stack; o--) {
        const char* label = "(Unknown)";
        char number[244];
        const char* text = "";
        switch (o->data_type) {
        case INT_TYPE:
            label = "(Int)";
            snprintf(number, sizeof number, "%d", (int)o->value.i);
            text = number;
            break;
        case FLOAT_TYPE:
            label = "(float)";
            format_float(number, sizeof number, o->value.f);
            text = number;
            break;
        case STRING_TYPE: label = "(Str)"; text = o->value.s; break;
        case REF_TYPE: label = "(Ptr)"; text = o->value.n ? o->value.n->name : ""; break;
        case ARRAY_TYPE: label = "(Array)"; break;
        }
        char head[64];
        snprintf(head, sizeof head, "(%d) %s:", (int)(o - Stack), label);
        trace_out(head);
        trace_out(text);
        trace_out("\n");
    }
}

// Pushes each name containing part (every name when part is empty) and then their count. Names
// whose first byte is 1 are skipped. The scan of each table stops at the first entry whose hash is
// 0. If a push fails, the function returns without pushing a count, leaving the names already
// pushed.
static void qwapropos_intrinsic(char* part) {
    int count = 0;
    auto consider = [&](NameEntry* e) {
        if (e->name[0] == 1) return true;
        if (part[0] != 0 && strstr(e->name, part) == nullptr) return true;
        Object o = {};
        o.main_type = LITERAL_OBJECT;
        o.data_type = STRING_TYPE;
        o.value.s = e->name;  // the table's own text, not a copy
        if (push_object(&o)) return false;
        count++;
        return true;
    };
    for (int i = 0; i < GLOBAL_TABLE_SIZE && Global_Names[i].hash != 0; i++)
        if (!consider(&Global_Names[i])) return;
    for (NameTable* t = Name_Tables; t; t = t->next)
        for (int i = 0; i < t->count && t->entries[i].hash != 0; i++)
            if (!consider(&t->entries[i])) return;
    push_integer(count);
}

// ---- the table -------------------------------------------------------------------------

NameEntry Basic_Intrinsics[] = {
    intrinsic<pop_intrinsic>("pop"),
    intrinsic<dup_intrinsic>("dup"),
    intrinsic<case_intrinsic>("case"),
    intrinsic<strcat_intrinsic>("strcat"),
    intrinsic<strlen_intrinsic>("strlen"),
    intrinsic<strcmp_intrinsic>("strcmp"),
    intrinsic<strncmp_intrinsic>("strncmp"),
    intrinsic<strup_intrinsic>("strup"),
    intrinsic<strlow_intrinsic>("strlow"),
    intrinsic<strtrim_intrinsic>("strtrim"),
    intrinsic<strcompress_intrinsic>("strcompress"),
    intrinsic<str_replace_intrinsic>("str_replace"),
    intrinsic<str_quote_string_intrinsic>("str_quote_string"),
    intrinsic<str_uncomment_string_intrinsic>("str_uncomment_string"),
    intrinsic<is_substr_intrinsic>("is_substr"),
    intrinsic<substr_intrinsic>("substr"),
    intrinsic<strsub_intrinsic>("strsub"),
    intrinsic<string_intrinsic>("string"),
    intrinsic<integer_intrinsic>("integer"),
    intrinsic<int_intrinsic>("int"),
    intrinsic<char_intrinsic>("char"),
    intrinsic<isdigit_intrinsic>("isdigit"),
    intrinsic<set_float_format_intrinsic>("set_float_format"),
    intrinsic<getenv_intrinsic>("getenv"),
    intrinsic<putenv_intrinsic>("putenv"),
    intrinsic<system_intrinsic>("system"),
    intrinsic<sprintf_intrinsic>("Sprintf"),
    intrinsic<make_printable_string_intrinsic>("make_printable_string"),
    intrinsic<extract_element>("extract_element"),
    intrinsic<is_list_element_intrinsic>("is_list_element"),
    intrinsic<string_match_intrinsic>("string_match"),
    intrinsic<string_match_nth_intrinsic>("string_match_nth"),
    intrinsic<print_stack_intrinsic>("print_stack"),
    intrinsic<qwapropos_intrinsic>("qwapropos"),
    intrinsic<define_case>("define_case"),
    QWEL_END_TABLE,
};

}  // namespace qwel
