// qwel/basic_sprintf.cpp -- Sprintf: printf-style formatting of stack values.
// Each conversion is rebuilt from its parsed parts (so no text
// of the script reaches printf unchecked) and its exact output size is
// measured before it is written, so no width, precision or float value can
// overflow the result.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qwel/basic_internal.h"
#include "qwel/qwel.h"

namespace qwel {

// A growing, NUL-terminated text.
struct Text {
    char* p = nullptr;
    size_t len = 0, cap = 0;
    ~Text() { free(p); }
    bool reserve(size_t extra) {
        if (len + extra + 1 <= cap) return true;
        size_t want = cap ? cap : 64;
        while (want < len + extra + 1) want *= 2;
        char* q = (char*)realloc(p, want);
        if (q == nullptr) { set_error(MALLOC_ERROR); return false; }
        p = q;
        cap = want;
        p[len] = 0;
        return true;
    }
    bool add(const char* s, size_t n) {
        if (!reserve(n)) return false;
        memcpy(p + len, s, n);
        len += n;
        p[len] = 0;
        return true;
    }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename T>
static bool add_formatted(Text& out, const char* piece, T value) {
    int need = snprintf(nullptr, 0, piece, value);
    if (need < 0) { set_error(MALLOC_ERROR); return false; }
    if (!out.reserve((size_t)need)) return false;
    snprintf(out.p + out.len, (size_t)need + 1, piece, value);
    out.len += (size_t)need;
    return true;
}
#pragma GCC diagnostic pop

// Takes the next value; running out of values is a stack underflow, never a
// read of the caller's stack below the arguments.
static bool next_value_available(Object* base) {
    if (Stack_Pointer > base) return true;
    set_error(STACK_UNDERFLOW);
    return false;
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

static long read_number(const char** f) {
    long v = 0;
    while (is_digit(**f)) {
        if (v < 100000000) v = v * 10 + (**f - '0');
        (*f)++;
    }
    return v;
}

// Formats with the decoded format; false on an error (already reported).
static bool format_all(Text& out, const char* f, Object* base) {
    if (!out.reserve(0)) return false;
    while (*f) {
        const char* pct = strchr(f, '%');
        if (pct == nullptr) return out.add(f, strlen(f));
        if (!out.add(f, (size_t)(pct - f))) return false;
        f = pct + 1;

        char flag = 0;
        if (*f && strchr("-+ #", *f)) flag = *f++;
        bool zero = false;
        if (*f == '0') { zero = true; f++; }
        bool has_width = false;
        long width = 0;
        if (*f == '*') {
            int w;
            if (!next_value_available(base) || pop_integer(&w)) return false;
            width = w;
            has_width = true;
            f++;
        } else if (is_digit(*f)) {
            width = read_number(&f);
            has_width = true;
        }
        bool dot = false;
        long precision = -1;
        if (*f == '.') {
            dot = true;
            f++;
            if (*f == '*') {
                int p;
                if (!next_value_available(base) || pop_integer(&p)) return false;
                precision = p;
                f++;
                if (precision < 0) dot = false;  // as printf: a negative precision is none
            } else if (is_digit(*f)) {
                precision = read_number(&f);
            }
        }
        if (*f == 'l' || *f == 'h') f++;
        char conv = *f;
        if (conv) f++;

        // Rebuild the conversion.
        char piece[64];
        int n = 0;
        piece[n++] = '%';
        if (flag) piece[n++] = flag;
        if (width < 0) {
            if (flag != '-') piece[n++] = '-';  // a negative "*" width aligns left
            width = -width;
        }
        if (zero) piece[n++] = '0';
        if (has_width) n += snprintf(piece + n, sizeof piece - (size_t)n, "%ld", width > 100000000 ? 100000000 : width);
        if (dot) {
            piece[n++] = '.';
            if (precision >= 0) n += snprintf(piece + n, sizeof piece - (size_t)n, "%ld", precision > 100000000 ? 100000000 : precision);
        }
        piece[n++] = conv;
        piece[n] = 0;

        switch (conv) {
        case 'd': case 'i': case 'c': {
            int v;
            if (!next_value_available(base) || pop_integer(&v)) return false;
            if (!add_formatted(out, piece, v)) return false;
            break;
        }
        case 'o': case 'u': case 'x': case 'X': {
            int v;
            if (!next_value_available(base) || pop_integer(&v)) return false;
            if (!add_formatted(out, piece, (unsigned)v)) return false;
            break;
        }
        case 'e': case 'E': case 'f': case 'g': case 'G': {
            double v;
            int was_integer, i;
            if (!next_value_available(base) || pop_float(&v, &was_integer, &i)) return false;
            if (!add_formatted(out, piece, v)) return false;
            break;
        }
        case 's': {
            if (!next_value_available(base)) return false;
            PoppedString s;
            if (!s.pop()) return false;
            if (!add_formatted(out, piece, (const char*)s.s)) return false;
            break;
        }
        case 'p': {
            // The address of the value's data: the string, the referenced
            // name, the instance; for numbers the number's own storage does
            // not outlive the call, so their value is shown as an address.
            Object o;
            if (!next_value_available(base) || pop_object(&o)) return false;
            void* address = o.data_type == INT_TYPE ? (void*)(intptr_t)o.value.i : o.value.p;
            bool ok = add_formatted(out, piece, address);
            free_object(&o);
            if (!ok) return false;
            break;
        }
        case '%':
            if (!out.add("%", 1)) return false;
            break;
        default:
            qwel_error("Invalid Format.");
            return false;
        }
    }
    return true;
}

// Sprintf(format, value 1, ..., value k, k)
void sprintf_intrinsic() {
    Object* base = reverse_stack(1);
    if (base == nullptr) return;
    Text out;
    {
        PoppedString fmt;
        if (fmt.pop()) {
            char raw[256];
            size_t n = strnlen(fmt.s, 255);
            memcpy(raw, fmt.s, n);
            raw[n] = 0;
            char decoded[256];
            copy_unescaped(decoded, raw, raw + n);
            format_all(out, decoded, base);
        }
    }
    // Discard what the format did not use, down to where the format was.
    while (Stack_Pointer > base) {
        Object o;
        if (pop_object(&o)) break;
        free_object(&o);
    }
    if (Error_Code != 0) return;  // an error discards the result
    char* result = out.p;
    out.p = nullptr;
    if (result == nullptr) { set_error(MALLOC_ERROR); return; }
    // Shrink the buffer to the text.
    char* shrunk = (char*)realloc(result, out.len + 1);
    push_malloced_string(shrunk ? shrunk : result);
}

}  // namespace qwel
