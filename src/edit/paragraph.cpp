// edit/paragraph.cpp -- paragraph motion and filling, narrowing and centring,
// typographic quotes, and the line breaking shared with typing in wrap mode.
#include "edit/paragraph.h"

#include "edit/buffer_hooks.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "main/stubs.h"
#include "text/buffer.h"
#include "text/insdel.h"

namespace mox {

static bool is_blank(int c) { return c == ' ' || c == '\t'; }

// ---- separators and motion -------------------------------------------------

// A buffer without a separator function takes "is_paragraph_separator" when
// the script defines one.
static void find_separator_function() {
    // The lookup runs only while the buffer has no function, so a function once found stays until
    // it fails.
    if (!CBuf->par_sep) CBuf->par_sep = lookup_script_function("is_paragraph_separator");
}

// With a function, its nonzero result marks a separator. Without one, a separator is a line of
// length 0 or one that starts with a newline, '\' or '%'.
int is_paragraph_separator_line() {
    if (CBuf->par_sep) {
        int r = 0;
        call_buffer_hook_int(CBuf->par_sep, &r);
        if (Error_Code) {
            // A failing function is dropped for this buffer.
            CBuf->par_sep = nullptr;
            // A failing function also makes the current line count as a separator.
            return 1;
        }
        return r != 0;
    }
    if (!CLine || CLine->len == 0) return 1;
    int c = line_byte(CLine, 0);
    return c == '\n' || c == '\\' || c == '%';
}

// Returns 0 on the first line. Otherwise it walks up, trimming each writable line's end, until a
// separator or the first line, and ends at column 0.
int backward_paragraph() {
    find_separator_function();
    Point = 0;
    if (!CLine->prev) return 0;
    for (;;) {
        CLine = CLine->prev;
        LineNum--;
        eol();
        if (!(CBuf->flags & READ_ONLY)) trim_whitespace();
        if (!CLine->prev || is_paragraph_separator_line()) break;
    }
    Point = 0;
    return 1;
}

int forward_paragraph() {
    find_separator_function();
    while (CLine->next) {
        CLine = CLine->next;
        LineNum++;
        eol();
        if (!(CBuf->flags & READ_ONLY)) trim_whitespace();
        if (is_paragraph_separator_line()) break;
    }
    eol();
    return 1;
}

// ---- line breaking -----------------------------------------------------------

// After the indentation, every run of blanks becomes one space, or up to two
// after the end of a sentence.
static void normalise_blanks() {
    Point = 0;
    skip_white();
    while (Point < CLine->len) {
        int c = line_byte(CLine, Point);
        if (!is_blank(c)) {
            Point++;
            continue;
        }
        int start = Point;
        int k = 0;
        while (start + k < CLine->len && is_blank(line_byte(CLine, start + k))) k++;
        int prev = start > 0 ? line_byte(CLine, start - 1) : 0;
        // "end.   Next" keeps 2 spaces after the '.', "a    b" gets 1, and "end. Next" keeps its
        // single space, since widening needs a run of at least 2.
        int want = (prev == '.' || prev == '?' || prev == '!') && k >= 2 ? 2 : 1;
        // A run that already has the wanted number of spaces is left as it is, so an
        // already-filled line is not modified.
        bool already = k == want;
        for (int i = 0; already && i < k; i++) already = line_byte(CLine, start + i) == ' ';
        if (!already) {
            delete_in_line(k);
            insert_char_n(' ', want);
        } else {
            Point += k;
        }
    }
    eol();
}

int wrap_line(int normalise) {
    int text_start = 0;
    if (normalise) {
        normalise_blanks();
        Point = 0;
        skip_white();
        text_start = Point;
    }
    eol();
    // Nothing is broken when the line ends before column WRAP.
    if (what_column() < WRAP) return 0;
    goto_column_best_try(WRAP - 1);
    int end = eol_offset();
    int at = -1;
    // Looks for a blank at or before column WRAP - 1 but not inside the indentation. Failing that,
    // it takes the first blank after the text start, and a line with neither is left whole.
    for (int p = Point < end ? Point : end - 1; p >= text_start; p--)
        if (is_blank(line_byte(CLine, p))) { at = p; break; }
    if (at < 0) {
        for (int p = text_start; p < end; p++)
            if (is_blank(line_byte(CLine, p))) { at = p; break; }
        if (at <= text_start) return 0;
    }
    Point = at;
    trim_whitespace();
    newline();
    // After the split the point returns to the end of the upper part, which is where the function
    // leaves it on success.
    CLine = CLine->prev;
    LineNum--;
    eol();
    return 1;
}

// ---- filling -----------------------------------------------------------------

// Length of the first word of CLine (bytes up to the first one at or below a space).
static int first_word_length() {
    int n = 0;
    while (n < CLine->len && line_byte(CLine, n) > ' ') n++;
    return n;
}

// Each line after the first is indented like the line the command started on. A separator at the
// point leaves the buffer unchanged and returns 0.
int format_paragraph() {
    if (refuse_read_only(CBuf)) return 1;
    find_separator_function();
    push_spot();
    if (is_paragraph_separator_line()) {
        pop_spot();
        return 0;
    }
    int indent = line_indentation();
    forward_paragraph();
    // end is the separator after the paragraph, or null when the paragraph runs to the buffer's
    // end.
    Line* end = is_paragraph_separator_line() ? CLine : nullptr;
    backward_paragraph();
    if (is_paragraph_separator_line() && CLine->next) {
        CLine = CLine->next;
        LineNum++;
    }
    Point = 0;
    bool first = true;
    while (!Error_Code) {
        eol();
        if (!first) indent_line_to(indent);
        first = false;
        if (wrap_line(1)) {
            CLine = CLine->next;
            LineNum++;
            indent_line_to(indent);
            continue;
        }
        if (!CLine->next || CLine->next == end) break;
        // Take the next line's first word up if it fits.
        CLine = CLine->next;
        LineNum++;
        Point = 0;
        trim_whitespace();
        int word = first_word_length();
        CLine = CLine->prev;
        LineNum--;
        eol();
        // With WRAP 78, a line ending at column 60 takes up a 10-byte word (70 < 77). del removes
        // the line break and a space joins the two lines.
        if (what_column() + word < WRAP - 1) {
            del();
            ins(' ');
        } else {
            CLine = CLine->next;
            LineNum++;
            Point = 0;
        }
    }
    // A prefix argument runs format_paragraph_hook once and is used up.
    if (Prefix_Argument) {
        qwel::run_hook("format_paragraph_hook", nullptr, nullptr);
        Prefix_Argument = nullptr;
    }
    pop_spot();
    return 1;
}

int narrow_paragraph() {
    if (refuse_read_only(CBuf)) return 1;
    int i = line_indentation();
    int w = WRAP;
    // With WRAP 78, indentation 10 fills at 68, and indentation 39 or more returns 0 without
    // filling.
    if (w - i <= w / 2) return 0;
    WRAP = w - i;
    int r = format_paragraph();
    WRAP = w;
    return r;
}

int center_line() {
    if (refuse_read_only(CBuf)) return 1;
    push_spot();
    eol_cmd();
    Point = 0;
    skip_white();
    int n = CLine->len - Point;
    // The length is in bytes from the first non-blank to the end of the line; with WRAP 78 and 20
    // bytes, the indentation becomes 29.
    int indent = (WRAP - n) / 2;
    if (indent < 0) indent = 0;
    indent_line_to(indent);
    pop_spot();
    return 1;
}

int text_smart_quote() {
    if (Text_Hooks.touch_window) Text_Hooks.touch_window();
    int p = Point > 0 ? line_byte(CLine, Point - 1) : -1;
    // With mode bit 1 clear or a backslash before the point, the typed character goes in
    // unchanged.
    if (!(CBuf->modes & 1) || p == '\\') return self_insert_cmd();
    int typed = LAST_CHAR;
    // At a line start, after an opening bracket, or after a blank or control byte, the quote opens
    // with '`'; elsewhere it is '\''. A typed '"' inserts that quote twice, and LAST_CHAR is
    // restored afterwards.
    int q = (p < 0 || p == '(' || p == '[' || p == '{' || p <= ' ') ? '`' : '\'';
    LAST_CHAR = q;
    self_insert_cmd();
    if (typed == '"') self_insert_cmd();
    LAST_CHAR = typed;
    return 1;
}

} // namespace mox
