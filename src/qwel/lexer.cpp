// qwel/lexer.cpp -- the preprocessor with its defined-name table, the
// tokenizer with its escapes and number forms, token classification for the
// parser and the push-back stack.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>

namespace qwel {


// ---------------------------------------------------------------- defined names


int define_for_ifdef(const char* name) {
    // Takes the first slot whose length byte is 0, so names fill the ten slots in order. A name
    // already present is stored again, and a longer name is cut to 14 characters. Returns 0
    // without storing when all ten slots are in use.
    for (auto& slot : Q.names.defined_names) {
        if (slot[0]) continue;
        size_t n = strlen(name);
        if (n > 14) n = 14;
        slot[0] = (char)n;
        memcpy(slot + 1, name, n);
        slot[n + 1] = 0;
        return 1;
    }
    return 0;
}

static bool word_end(char c, char comment) {
    return (unsigned char)c <= ' ' || c == comment;
}

// Tries each blank-separated word of the rest of the line, up to its end, a newline or the comment
// character, against every defined name. One match is enough, and a line with no words gives 0.
int prep_defined(const char* rest, char comment) {
    const char* p = rest;
    for (;;) {
        while (*p && *p != '\n' && *p != comment && (unsigned char)*p <= ' ') p++;
        if (!*p || *p == '\n' || *p == comment) return 0;
        for (auto& slot : Q.names.defined_names) {
            int n = slot[0];
            // The word_end test rejects prefixes: with "AB" defined, the word "ABC" compares equal
            // over two characters, but p[2] is 'C', so it does not match.
            if (n && strncmp(p, slot + 1, (size_t)n) == 0 && word_end(p[n], comment)) return 1;
        }
        while (*p && !word_end(*p, comment)) p++;
    }
}

// Copies the next word (up to 31 characters) after skipping blanks; returns
// its length, -1 when longer, 0 at the end of the line.
static int env_word(const char** pp, char* out, char comment) {
    const char* p = *pp;
    while (*p == ' ' || *p == '\t') p++;
    if (!*p || *p == '\n' || *p == comment) { *pp = p; return 0; }
    int n = 0;
    while (*p && !word_end(*p, comment)) {
        if (n == 31) return -1;
        out[n++] = *p++;
    }
    out[n] = 0;
    *pp = p;
    return n;
}

// The first word names an environment variable and the rest are patterns. An unset variable, an
// empty name or one longer than 31 characters gives 0, and a set variable with no patterns gives
// 1. Otherwise patterns are tried in turn until one matches or an over-long one ends the test with
// 0.
int prep_env_test(const char* rest, char comment) {
    const char* p = rest;
    char name[32], pat[32];
    if (*p == comment) return 0;
    int n = 0;
    while (*p && !word_end(*p, comment)) {
        if (n == 31) return 0;
        name[n++] = *p++;
    }
    name[n] = 0;
    if (n == 0) return 0;
    const char* value = getenv(name);
    if (!value) return 0;
    int k = env_word(&p, pat, comment);
    if (k == 0) return 1;
    size_t vlen = strlen(value);
    while (k != 0) {
        if (k < 0) return 0;
        size_t len = (size_t)k;
        bool head = pat[0] == '*', tail = len > 0 && pat[len - 1] == '*';
        bool match;
        // A lone "*" has length 1, so it takes the prefix branch with zero characters to compare
        // and matches any value. With the value "linux-gnu", "*gnu*" searches anywhere, "lin*"
        // compares the first 3 characters, and "*gnu" compares value+6 with "gnu".
        if (head && tail && len >= 2) {
            pat[len - 1] = 0;
            match = strstr(value, pat + 1) != nullptr;
        } else if (tail) {
            match = vlen >= len - 1 && strncmp(value, pat, len - 1) == 0;
        } else if (head) {
            match = vlen >= len - 1 && strcmp(value + vlen - (len - 1), pat + 1) == 0;
        } else {
            match = strcmp(value, pat) == 0;
        }
        if (match) return 1;
        k = env_word(&p, pat, comment);
    }
    return 0;
}

// Returns 1 when the line goes to the tokenizer and 0 when it is dropped. L counts the open
// conditional levels. E is the deepest level whose conditions all hold, and ordinary lines pass
// only while E == L. P is the level where a branch of the current chain was taken, so later else
// and elif lines stay dead.
int prep_line_ok(const char* line, PrepState* st) {
    if (!line || !st) return 1;
    int& L = st->this_level;
    int& E = st->exec_level;
    int& P = st->prev_exec_level;
    if (line[0] == '\n' || line[0] == st->comment_char) return 0;
    if (line[0] != st->prep_char) return E == L;
    const char* p = line + 1;
    // After the directive character, "!" drops the line in every state, and text not starting with
    // a lowercase letter is an ordinary line.
    if (*p == '!') return 0;
    while (*p == ' ' || *p == '\t') p++;
    if (!(*p >= 'a' && *p <= 'z')) return E == L;
    int l = L, e = E, pv = P;   // work on copies; store only when consumed
    if (strncmp(p, "endif", 5) == 0) {
        if (l == e) { e = l - 1; pv = e; }
        l--;
        if (l < pv) pv = l;
        // An endif with no open if makes e -1, so the state is kept and the line is passed on as
        // ordinary text.
        if (e < 0) return 1;
        L = l; E = e; P = pv;
        return 0;
    }
    if (strncmp(p, "el", 2) == 0) {
        // The branch just run was live, so this and every later branch of the chain is dead: E
        // drops below L while P still equals L.
        if (e == l) { E = l - 1; return 0; }
        if (e < l - 1) return 0;
        if (pv == l) return 0;
        // An else goes live only when the enclosing level is live and no earlier branch at this
        // level was taken.
        if (p[2] == 's' && p[3] == 'e') { E = l; return 0; }
        l--;
        p += 2;
        // For elif, l was lowered so that the code below, with e == l, reopens the same level and
        // tests the new condition. Other words starting with "el" pass the line on.
        if (strncmp(p, "if", 2) != 0) return 1;
    } else if (strncmp(p, "if", 2) != 0) {
        return 1;
    }
    // p is at "if".
    if (e != l) { L = l + 1; return 0; }
    // Reached only with e == l; an if inside a dead region has just raised L, so its endif still
    // balances without testing anything.
    l++;
    p += 2;
    bool negate = false;
    if (*p == 'n') { negate = true; p++; }
    bool cond;
    // Forms after "if" or the negated "ifn" are "def", "$" for an environment test, "true" and
    // "false". Any other word passes the line on.
    if (strncmp(p, "def", 3) == 0) cond = prep_defined(p + 3, st->comment_char);
    else if (strncmp(p, "false", 5) == 0) cond = false;
    else if (*p == '$') cond = prep_env_test(p + 1, st->comment_char);
    else if (strncmp(p, "true", 4) == 0) cond = true;
    else return 1;
    if (negate) cond = !cond;
    // A false condition leaves e one below the new level, so lines stay dead until an else or elif
    // at this level.
    if (cond) { e = l; pv = l; }
    if (e < 0) return 1;
    L = l; E = e; P = pv;
    return 0;
}

// ---------------------------------------------------------------- tokens

static bool is_delimiter(char c) {
    return c && strchr("\t %()*,/:;[]{}", c) != nullptr;
}

// p is at the escape letter, and the position after the escape is returned. 'd' reads up to three
// decimal digits, 'x' up to two hex digits, and a leading digit up to three octal digits, so
// "\101" and "\d65" both give 65. The result is cut to one byte, so "\d999" gives 231. Any other
// character stands for itself, as in \" or \\.
const char* decode_escape(const char* p, int* ch) {
    int c = (unsigned char)*p;
    if (!c) { *ch = 0; return p; }
    p++;
    switch (c) {
    case 'n': c = 10; break;
    case 't': c = 9; break;
    case 'v': c = 11; break;
    case 'b': c = 8; break;
    case 'r': c = 13; break;
    case 'f': c = 12; break;
    case 'e': case 'E': c = 27; break;
    case 'a': c = 7; break;
    case 'd': {
        int v = 0;
        for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; i++) v = v * 10 + (*p++ - '0');
        c = v;
        break;
    }
    case 'x': {
        int v = 0;
        for (int i = 0; i < 2; i++) {
            char d = *p;
            if (d >= '0' && d <= '9') v = v * 16 + (d - '0');
            else if (d >= 'a' && d <= 'f') v = v * 16 + (d - 'a' + 10);
            else if (d >= 'A' && d <= 'F') v = v * 16 + (d - 'A' + 10);
            else break;
            p++;
        }
        c = v;
        break;
    }
    default:
        if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int i = 1; i < 3 && *p >= '0' && *p <= '7'; i++) v = v * 8 + (*p++ - '0');
            c = v;
        }
        break;
    }
    *ch = c & 0xFF;
    return p;
}

// Escapes only shrink text, so dst needs at most end - start + 1 bytes. A backslash that is the
// last character before end is copied unchanged.
void copy_unescaped(char* dst, const char* start, const char* end) {
    const char* p = start;
    while (p < end && *p) {
        if (*p == '\\' && p + 1 < end) {
            int c;
            p = decode_escape(p + 1, &c);
            *dst++ = (char)c;
        } else {
            *dst++ = *p++;
        }
    }
    *dst = 0;
}

// Appends one byte to a token, reporting an over-long token once.
static bool token_put(char* buf, int* n, char c) {
    // Stops at 250 bytes, leaving room for the NUL that extract_token adds.
    if (*n >= 250) {
        qwel_error("Token to large.");
        return false;
    }
    buf[(*n)++] = c;
    return true;
}

// Returns 0 with an empty buf at the end of the line, else 1. A character literal becomes its
// decimal code, so 'A' gives "65". A string keeps its quotes. A delimiter is a token by itself.
// Any other run ends at a delimiter, quote or newline, so "a+b" is a single token.
int extract_token(const char** cursor, char* buf, int keep_escapes) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') p++;
    if (!*p || *p == '\n') { *cursor = p; buf[0] = 0; return 0; }
    int n = 0;
    char first = *p;
    buf[n++] = *p++;
    // A minus joins a longer token only before another minus, "=" or a digit. "-5" and "-=" stay
    // whole, while "-x" gives "-" and then "x".
    if (first == '-' && *p != '-' && *p != '=' && !(*p >= '0' && *p <= '9')) {
        // a lone minus
    } else if (first == '\'') {
        int c;
        if (!*p || *p == '\n') { set_error(SYNTAX_ERROR); buf[0] = 0; *cursor = p; return 0; }
        if (*p == '\\') p = decode_escape(p + 1, &c);
        else c = (unsigned char)*p++;
        if (*p != '\'') { set_error(SYNTAX_ERROR); buf[0] = 0; *cursor = p; return 0; }
        p++;
        n = snprintf(buf, 8, "%d", c);
    } else if (first == '"') {
        bool closed = false;
        while (*p && *p != '\n') {
            if (*p == '"') {
                if (!token_put(buf, &n, *p++)) break;
                closed = true;
                break;
            }
            if (*p == '\\') {
                // A backslash ending the line leaves the string unclosed, which sets SYNTAX_ERROR
                // below.
                if (!p[1] || p[1] == '\n') { p++; break; }
                if (keep_escapes) {
                    if (!token_put(buf, &n, *p++) || !token_put(buf, &n, *p++)) break;
                } else {
                    int c;
                    p = decode_escape(p + 1, &c);
                    if (!token_put(buf, &n, (char)c)) break;
                }
                continue;
            }
            if (!token_put(buf, &n, *p++)) break;
        }
        if (!closed) set_error(SYNTAX_ERROR);
    } else if (!is_delimiter(first)) {
        while (*p && *p != '\n' && *p != '"' && !is_delimiter(*p)) {
            if (!token_put(buf, &n, *p)) break;
            p++;
        }
    }
    buf[n] = 0;
    *cursor = p;
    // x++ and x-- reach the compiler as ++x and --x.
    if (n >= 3 && buf[n - 1] == buf[n - 2] && (buf[n - 1] == '+' || buf[n - 1] == '-') &&
        buf[0] != '"') {
        char c = buf[n - 1];
        // For "x++", n is 3: 'x' moves to buf[2] and the pluses fill buf[0] and buf[1], giving
        // "++x". A bare "++" has n 2 and stays as it is.
        memmove(buf + 2, buf, (size_t)n - 2);
        buf[0] = buf[1] = c;
    }
    return 1;
}

// An optional minus then decimal digits, or one digit, an x and hex digits, is an integer. Digits
// with a fraction and an optional exponent, such as "1.5e-3", "1e5" or ".5", are a float. Anything
// else is a string.
int qwel_guess_type(const char* t) {
    const char* p = t;
    if (*p == '-') p++;
    const char* d = p;
    while (*p >= '0' && *p <= '9') p++;
    int digits = (int)(p - d);
    if (digits == 1 && (*p == 'x' || *p == 'X')) {
        p++;
        while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')) p++;
    }
    if (!*p && digits) return INT_TYPE;
    if (!digits && *p != '.') return STRING_TYPE;
    if (*p == '.') p++;
    while (*p >= '0' && *p <= '9') p++;
    // A lone "." reaches here with p one past it, and it is a string.
    if (!*p) return p == t || (p == t + 1 && *t == '.') ? STRING_TYPE : FLOAT_TYPE;
    if (*p != 'e' && *p != 'E') return STRING_TYPE;
    p++;
    if (*p == '-') p++;
    while (*p >= '0' && *p <= '9') p++;
    return *p ? STRING_TYPE : FLOAT_TYPE;
}

// A leading 0 selects hex after "0x", so "0x1F" gives 31, or octal otherwise, so "017" gives 15.
// Other text is decimal with an optional sign, so "-0x10" is a syntax error. Values build in 32
// unsigned bits and wrap, so "4294967295" gives -1. A bad digit sets SYNTAX_ERROR and returns the
// value read so far.
int parse_integer(const char* t) {
    const char* p = t;
    uint32_t v = 0;
    if (*p != '0') {
        bool neg = false;
        if (*p == '-') { neg = true; p++; }
        else if (*p == '+') p++;
        if (!*p) { set_error(SYNTAX_ERROR); return 0; }
        for (; *p; p++) {
            if (*p < '0' || *p > '9') { set_error(SYNTAX_ERROR); break; }
            v = v * 10 + (uint32_t)(*p - '0');
        }
        // "-2147483648" builds v = 2147483648, and 0u - v casts back to the smallest int32_t.
        return (int32_t)(neg ? 0u - v : v);
    }
    if (p[1] == 'x' || p[1] == 'X') {
        p += 2;
        if (!*p) { set_error(SYNTAX_ERROR); return -1; }
        for (; *p; p++) {
            char c = *p;
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else { set_error(SYNTAX_ERROR); break; }
            v = v * 16 + (uint32_t)d;
        }
        return (int32_t)v;
    }
    for (p++; *p; p++) {
        if (*p < '0' || *p > '7') { set_error(SYNTAX_ERROR); break; }
        v = v * 8 + (uint32_t)(*p - '0');
    }
    return (int32_t)v;
}

// ---------------------------------------------------------------- classification

static const char* const Keywords[] = {
    nullptr, "!if", "if", "else", "while", "forever", "_for", "loop", "switch", "define",
    "variable", "for", "ERROR_BLOCK", "do", "return", "EXIT_BLOCK", "USER_BLOCK0", "USER_BLOCK1",
    "USER_BLOCK2", "USER_BLOCK3", "USER_BLOCK4", "orelse", "andelse", "case", "global_variable"};

// Slot 0 is null and skipped, so the index returned equals the word's Keyword value.
static int keyword_number(const char* t) {
    for (int i = 1; i < (int)(sizeof Keywords / sizeof *Keywords); i++)
        if (strcmp(t, Keywords[i]) == 0) return i;
    return 0;
}


void clear_push_back() { Q.lex.push_back_count = 0; }

// get_token returns the last token given back first, so several tokens must be given back in
// reverse reading order. A fourth one sets SYNTAX_ERROR and empties the stack.
void unget_token(const char* text, int kind) {
    if (Q.lex.push_back_count >= 3) {
        set_error(SYNTAX_ERROR);
        Q.lex.push_back_count = 0;
        return;
    }
    PushedToken& t = Q.lex.push_back[Q.lex.push_back_count++];
    snprintf(t.text, sizeof t.text, "%s", text);
    t.kind = kind;
    t.code = kind == T_OPERATOR ? operator_code(text) : kind == T_KEYWORD ? keyword_number(text) : 0;
}

// Fetches the next source line through the load's reader; false at the end.
static bool next_line() {
    for (;;) {
        if (Error_Code) return false;
        char* line = Q.lex.load_ctx->read_line ? Q.lex.load_ctx->read_line(Q.lex.load_ctx) : nullptr;
        if (!line) return false;
        // Lines that the preprocessor drops still count, so line_number matches the source.
        Q.lex.load_ctx->line_number++;
        if (!prep_line_ok(line, Q.lex.prep)) continue;
        Q.lex.line_start = line;
        Q.lex.line_cursor = line;
        return true;
    }
}

// Single punctuation is tested first and quoted strings next, so a string spelled like an operator
// or keyword stays an operand.
static void classify() {
    const char* t = Q.lex.token;
    Q.lex.token_code = 0;
    if (t[0] && !t[1]) {
        switch (t[0]) {
        case '(': Q.lex.token_kind = T_LPAREN; return;
        case ')': Q.lex.token_kind = T_RPAREN; return;
        case ',': Q.lex.token_kind = T_COMMA; return;
        case ';': Q.lex.token_kind = T_SEMI; return;
        case '=': Q.lex.token_kind = T_ASSIGN; return;
        case '[': Q.lex.token_kind = T_LBRACKET; return;
        case ']': Q.lex.token_kind = T_RBRACKET; return;
        case '{': Q.lex.token_kind = T_LBRACE; return;
        case '}': Q.lex.token_kind = T_RBRACE; return;
        default: break;
        }
    }
    if (t[0] == '"') { Q.lex.token_kind = T_OPERAND; return; }
    if (strcmp(t, "+=") == 0) { Q.lex.token_kind = T_PLUS_ASSIGN; return; }
    if (strcmp(t, "-=") == 0) { Q.lex.token_kind = T_MINUS_ASSIGN; return; }
    if (int c = operator_code(t)) { Q.lex.token_kind = T_OPERATOR; Q.lex.token_code = c; return; }
    if (int k = keyword_number(t)) { Q.lex.token_kind = T_KEYWORD; Q.lex.token_code = k; return; }
    if (t[0] == '@') {
        parse_error("Illegal Name.", 0);
        Q.lex.token_kind = T_END;
        return;
    }
    Q.lex.token_kind = T_OPERAND;
}

void get_token() {
    // Once Error_Code is set, every call gives T_END, so the parser unwinds without reading
    // further.
    if (Error_Code) { Q.lex.token_kind = T_END; Q.lex.token[0] = 0; return; }
    if (Q.lex.push_back_count) {
        PushedToken& t = Q.lex.push_back[--Q.lex.push_back_count];
        strcpy(Q.lex.token, t.text);
        Q.lex.token_kind = t.kind;
        Q.lex.token_code = t.code;
        return;
    }
    for (;;) {
        if (Q.lex.line_cursor) {
            int got = extract_token(&Q.lex.line_cursor, Q.lex.token, Q.lex.keep_escapes);
            if (Error_Code) { Q.lex.token_kind = T_END; return; }
            // "%" is a delimiter and so always a token by itself; it ends the line, and the rest
            // of the line is skipped.
            if (got && Q.lex.token[0] != '%') {
                Q.lex.load_ctx->token_column = (int)(Q.lex.line_cursor - Q.lex.line_start);
                classify();
                return;
            }
            Q.lex.line_cursor = nullptr;
        }
        if (!next_line()) { Q.lex.token_kind = T_END; Q.lex.token[0] = 0; return; }
        // A line starting with "." goes to the parser whole as T_POSTFIX_LINE, with line_start
        // left on it.
        if (Q.lex.line_start[0] == '.') {
            Q.lex.token_kind = T_POSTFIX_LINE;
            Q.lex.token[0] = 0;
            Q.lex.line_cursor = nullptr;   // the parser takes the whole line
            return;
        }
    }
}

}  // namespace qwel

namespace qwel {

// ---------------------------------------------------------------- save and restore

}  // namespace qwel
