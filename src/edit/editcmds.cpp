// edit/editcmds.cpp -- typing, line breaking, deletion, kill_line, indentation,
// trimming, quoting, save_buffers and the text intrinsics at the point.
#include "edit/editcmds.h"

#include "display/screen.h"
#include "display/syntax.h"
#include "display/window.h"
#include "edit/buffer_hooks.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "platform/messages.h"
#include "file/file_write.h"
#include "main/stubs.h"
#include "platform/console.h"
#include "text/buffer.h"
#include "text/utf8.h"
#include "text/insdel.h"
#include "text/prompt.h"
#include "text/region.h"

#include <cstdio>
#include <cstring>

namespace mox {

// The wrap column. In a buffer whose modes have bit 0 set, typing past this column breaks the
// line.
int WRAP = 78;
int WRAP_INDENTS = 0;
// Non-zero: kill_line at the start of a line also takes the line's newline.
int KILL_LINE_FEATURE = 1;
int BLINK = 1;
int C_INDENT = 3;
int C_BRACE = 2;
int C_BRA_NEWLINE = 1;
// Set to 1 by the direct insert and delete paths when the window ring holds a single window.
int In_Place_Change = 0;
// Called with each typed character before it is inserted in buffers with ABBREV_MODE. Null turns
// this off.
int (*Expand_Abbrev_Hook)(int ch) = nullptr;

// Set while a buffer's indent hook / newline-indent hook runs.
static int Indent_Guard = 0;
static int Newline_Indent_Guard = 0;

// A line left holding only its newline gives its array back to the shared text.
static void compact_line(Line* l) {
    // compact_newline_line works on CLine, so l is made current briefly and then CLine is
    // restored. A null l is ignored, which covers CLine->next on the last line.
    if (!l) return;
    Line* save = CLine;
    CLine = l;
    compact_newline_line();
    CLine = save;
}

// The typing and single-character deletion fast paths patch the screen row
// directly through the console instead of leaving the work to the next
// update. They apply only when nothing else on the screen could be affected.
static bool fast_path_applies(int c, bool typing) {
    // Every test must pass, because the fast path writes to the console at once. A trashed window,
    // a prefix argument, pending input, a macro, a pending full update, highlighted marks or a
    // horizontally scrolled view send the edit through the normal update.
    if (BATCH || !MWindow || MWindow->trashed || Prefix_Argument || prefix_argument_pending()) return false;
    // Typing accepts only printable ASCII 0x21..0x7E. Deletion also accepts a space (0x20).
    if (typing ? (c < 0x21 || c > 0x7E) : (c < 0x20 || c > 0x7E)) return false;
    if (full_update_pending || EXECUTING_MACRO || input_pending(0)) return false;
    if (!CLine || CLine->len == 0 || MWindow->column != 1) return false;
    if (CBuf->marks && HIGHLIGHT) return false;
    // Two columns stay free at the right edge. For example, with width 80, a point at column 78 or
    // beyond takes the slow path.
    if (what_column() >= MWindow->width - 2) return false;
    // A tab anywhere from the point to the line's end forces the slow path, because its width
    // depends on the columns before it.
    if (memchr(line_span(CLine, Point, CLine->len) + Point, '\t', static_cast<size_t>(CLine->len - Point))) return false;
    if (typing) {
        if ((CBuf->flags & OVERWRITE_MODE) || (no_cell_insert && !eolp())) return false;
    } else {
        if (no_cell_insert || line_reaches_window_edge()) return false;
    }
    return fast_path_screen_ok() != 0;
}

// The console's cursor onto the point's cell of the row the update recorded.
static void cursor_to_point() {
    int row, col;
    cursor_position(&row, &col);
    // The console takes 0-based rows and columns. The fast path requires window column 1, so
    // Current_Column 5 puts the cursor at console column 4.
    console_ops->move_cursor(row - 1, Current_Column - MWindow->column);
}

// Typing a closing delimiter blinks its partner when the buffer's syntax
// table says so and no key is waiting.
static void bracket_check(int c) {
    const Syntax_Table* t = CBuf->syntax_table;
    // The class table is indexed by the low byte of c.
    if (t && (t->classes[c & 0xFF] & SYN_CLOSE) && !input_pending(0)) blink_match();
}

// ---- typing fast paths -----------------------------------------------------

void insert_char_direct(int c) {
    // In_Place_Change is raised only when MWindow is the only window. The cell is recorded before
    // ins changes the text.
    if (MWindow && MWindow->next == MWindow) In_Place_Change = 1;
    note_cell_inserted(c);
    ins(c);
}

void delete_char_direct() {
    if (MWindow && MWindow->next == MWindow) In_Place_Change = 1;
    note_cell_deleted();
    del();
}

// Moves the point to the line's end to measure its column, then restores Point and Current_Column,
// so the caller's position is unchanged. The result is true when that column reaches width - 1,
// e.g. 79 in an 80-column window.
int line_reaches_window_edge() {
    if (!MWindow || !CLine) return 0;
    int save_point = Point;
    int save_column = Current_Column;
    Point = eol_offset();
    int column = what_column();
    Point = save_point;
    Current_Column = save_column;
    return column >= MWindow->width - 1;
}

// ---- indentation -----------------------------------------------------------

int line_indentation() {
    // Counts the columns of the leading blanks. A space adds one, and a tab advances to the next
    // multiple of TAB; with TAB 8, two spaces then a tab give 8. With TAB 0 a tab ends the count.
    if (!CLine) return 0;
    int count = 0;
    for (int i = 0; i < CLine->len; i++) {
        int c = line_byte(CLine, i);
        if (c == ' ') count++;
        else if (c == '\t' && TAB != 0) count = TAB * (count / TAB + 1);
        else break;
    }
    return count;
}

void indent_line_to(int c) {
    // An already matching indentation is left alone, which avoids a needless edit. Otherwise the
    // old blanks go and c columns of whitespace are inserted, none when c is negative.
    if (line_indentation() == c) return;
    Point = 0;
    trim_whitespace();
    if (c >= 0) whitespace(c);
}

// ---- commands ---------------------------------------------------------------

int newline() {
    // A read-only buffer refuses with 1, as the other commands here do. In the minibuffer, newline
    // ends the input instead.
    if (refuse_read_only(CBuf)) return 1;
    if (CBuf == Mini_Buffer) return Prompt_Ops.exit_mini();
    if (Point == 0 && CLine->prev && CLine->len > 1) {
        // Break at the end of the line above, so that this line object keeps
        // its text and everything that refers to it.
        push_spot();
        CLine = CLine->prev;
        LineNum--;
        eol();
        split_line();
        ins('\n');
        compact_line(CLine->next);
        pop_spot();
        return 1;
    }
    // Point-- puts the point back on the inserted newline, so right(1) crosses it onto the start
    // of the new line.
    split_line();
    ins('\n');
    compact_line(CLine);
    compact_line(CLine->next);
    Point--;
    right(1);
    return 1;
}

int newline_and_indent() {
    if (Newline_Indent_Guard) return -1;
    // A newline-indent hook replaces the built-in newline-then-indent entirely, and its result is
    // ignored.
    if (CBuf->newline_indent_hook) {
        Newline_Indent_Guard = 1;
        call_buffer_hook(CBuf->newline_indent_hook);
        Newline_Indent_Guard = 0;
    } else {
        newline();
        indent_line();
    }
    return 1;
}

int indent_line() {
    // A hook that calls indent_line again gets -1 instead of recursing.
    if (Indent_Guard) return -1;
    if (CBuf->indent_hook) {
        Indent_Guard = 1;
        call_buffer_hook(CBuf->indent_hook);
        Indent_Guard = 0;
        return 1;
    }
    if (refuse_read_only(CBuf)) return 1;
    // The first line has no line above to copy indentation from, so 0 is returned and nothing
    // changes.
    if (CLine == CBuf->first_line) return 0;
    push_spot();
    // Indentation is copied from the line above. LineNum moves with CLine so the line number stays
    // in step with the line.
    CLine = CLine->prev;
    LineNum--;
    int indent = line_indentation();
    CLine = CLine->next;
    LineNum++;
    indent_line_to(indent);
    pop_spot();
    // A point inside the leading whitespace moves just past it.
    if (what_column() <= indent + 1) {
        Point = 0;
        skip_white();
    }
    return 1;
}

int trim_whitespace() {
    if (refuse_read_only(CBuf)) return 1;
    if (!CLine || CLine->len == 0) return 1;
    auto d = [](int i) { return line_byte(CLine, i); };
    int len = CLine->len;
    // p starts at the point, or at the last byte when the point is at or past the end. On a
    // trailing newline it steps back, except in the minibuffer.
    int p = Point < len ? Point : len - 1;
    if (p > 0 && d(p) == '\n' && CBuf != Mini_Buffer) p--;
    while (p > 0 && (d(p) == ' ' || d(p) == '\t')) p--;
    // Having moved off the point onto a byte that is not blank: the run
    // starts just after it.
    if (p != Point && d(p) != ' ' && d(p) != '\t') p++;
    // Trace: for "ab  \n" with the point at 4 (the newline), p goes to 3, back to 1 ('b'), then
    // forward to 2. n counts two spaces, both are deleted, and the point ends at 2.
    int n = 0;
    while (p + n < len && (d(p + n) == ' ' || d(p + n) == '\t')) n++;
    Point = p;
    if (n) delete_chars(n);
    return 1;
}

int eol_cmd() {
    eol();
    // Trimming is skipped in a read-only buffer, so the motion still works there with no refused
    // edit.
    if (!(CBuf->flags & READ_ONLY)) trim_whitespace();
    return 1;
}

int kill_line() {
    if (refuse_read_only(CBuf)) return 1;
    if (eobp()) {
        error("End Of Buffer.");
        return 0;
    }
    push_mark();
    push_spot();
    int p = Point;
    eol();
    int n = Point - p;
    bool from_front = false;
    // At column 0 with KILL_LINE_FEATURE, or on an empty line, the newline is killed too. On a
    // middle line the region is extended past it. Otherwise right(1) adds what it moved to n,
    // which is 0 at the buffer's end.
    if ((p == 0 && KILL_LINE_FEATURE) || n == 0) {
        if (p == 0 && CLine->prev && CLine->next) {
            right(1);
            from_front = true;
        } else {
            n += right(1);
        }
    }
    // When the previous command was also kill_line and Paste_Buffer exists, the region goes to
    // Paste_Buffer through copy_region_to_buffer rather than through copy_region.
    if (Last_Command_Function == reinterpret_cast<const void*>(&kill_line) && Paste_Buffer)
        copy_region_to_buffer(Paste_Buffer);
    else
        copy_region();
    pop_spot();
    if (from_front) {
        // Delete from the end of the line above: the previous newline and this
        // line's text go, this line's own newline stays.
        left(1);
        delete_chars(n + 1);
        right(1);
    } else {
        delete_chars(n);
    }
    return 1;
}

int delete_char_cmd() {
    if (refuse_read_only(CBuf)) return 1;
    if (eobp()) {
        error("End Of Buffer.");
        return 0;
    }
    // A multi-byte character is deleted as a unit through delete_chars and never takes the
    // single-byte fast path.
    int n = char_length_at_point();
    if (n > 1) { // a whole multi-byte character
        delete_chars(n);
        return 1;
    }
    if (Point < CLine->len && fast_path_applies(line_byte(CLine, Point), false)) {
        // On the fast path the text changes through del and the console removes the cell itself.
        // The result is 1 only when the buffer was unmodified beforehand.
        bool was_clear = !(CBuf->flags & BUFFER_MODIFIED);
        cursor_to_point();
        delete_char_direct();
        console_ops->delete_cell();
        console_ops->flush();
        return was_clear ? 1 : 0;
    }
    int back = 0;
    // On a line holding only "\n" at column 0, the point first steps left onto the previous
    // newline, del removes that newline, and right(back) moves forward again. At the buffer's
    // start left gives 0, so nothing moves back.
    if (Point == 0 && CLine->len == 1 && line_byte(CLine, 0) == '\n') back = left(1);
    del();
    right(back);
    return 1;
}

int backward_delete_char() {
    if (refuse_read_only(CBuf)) return 1;
    if (bobp()) {
        error("Top Of Buffer.");
        return 0;
    }
    // At column 0 the point steps back onto the previous newline, and delete_char_cmd joins the
    // two lines.
    if (Point == 0) {
        left(1);
        return delete_char_cmd();
    }
    int n = char_length_before_point();
    if (n > 1) { // a whole multi-byte character
        left(n);
        delete_chars(n);
        return 1;
    }
    // The fast path moves the console cursor back with a backspace (8) and keeps Current_Column in
    // step before deleting the cell under it.
    if (fast_path_applies(line_byte(CLine, Point - 1), false)) {
        bool was_clear = !(CBuf->flags & BUFFER_MODIFIED);
        cursor_to_point();
        left(1);
        console_ops->write_char(8);
        Current_Column--;
        delete_char_direct();
        console_ops->delete_cell();
        console_ops->flush();
        return was_clear ? 1 : 0;
    }
    left(1);
    del();
    return 1;
}

int backward_delete_char_untabify() {
    if (refuse_read_only(CBuf)) return 1;
    // A tab before the point becomes spaces reaching one column short of the old point. For
    // example, with a tab at column 5 and the point at 9, three spaces are left and the point is
    // at 8.
    if (Point != 0 && !bobp() && line_byte(CLine, Point - 1) == '\t' && TAB != 0) {
        int c = what_column() - 1;
        left(1);
        del();
        insert_char_n(' ', c - what_column());
        return 1;
    }
    return backward_delete_char();
}

int set_mark_cmd() {
    // With a prefix argument, every mark is popped instead and the argument is consumed.
    if (prefix_argument_pending()) {
        while (pop_mark(0)) {}
        clear_prefix_argument();
        return 1;
    }
    if (!CBuf->marks) push_mark();
    Mark* m = CBuf->marks;
    m->line = CLine;
    m->point = Point;
    m->n = LineNum + CBuf->nup;
    // visible_marks counts the marks that carry MARK_VISIBLE, so it is raised only when the flag
    // was not already set.
    if (!(m->flags & MARK_VISIBLE)) {
        m->flags |= MARK_VISIBLE;
        CBuf->visible_marks++;
    }
    if (dispatching_key_command()) message("Mark Set.");
    return 1;
}

int self_insert_cmd() {
    if (refuse_read_only(CBuf)) return 1;
    int ch = LAST_CHAR & 0xFF;
    if (ch == '\n') return newline();
    if ((CBuf->flags & ABBREV_MODE) && Expand_Abbrev_Hook) Expand_Abbrev_Hook(ch);
    if ((CBuf->flags & OVERWRITE_MODE) && !eolp()) del();
    // Wraps when a space, or any character at a byte offset of WRAP or more, is typed past column
    // WRAP in a buffer whose modes have bit 0 set. For example, with WRAP 78, a space typed at
    // column 80 wraps.
    if ((ch == ' ' || Point >= WRAP) && (CBuf->modes & 1) && what_column() > WRAP) {
        ins(ch);
        // The point follows the typed text onto the new line.
        push_spot();
        wrap_line(0);
        pop_spot();
        if (WRAP_INDENTS) indent_line();
        if (CBuf->wrap_hook) call_buffer_hook(CBuf->wrap_hook);
        return 1;
    }
    if (fast_path_applies(ch, true)) {
        // r is 0 when the buffer was already modified and LINENUMBERS is below 2, otherwise 1.
        // Reaching the window edge forces 1.
        int r = (CBuf->flags & BUFFER_MODIFIED) && LINENUMBERS < 2 ? 0 : 1;
        bool edge = line_reaches_window_edge();
        if (edge) r = 1;
        cursor_to_point();
        insert_char_direct(ch);
        // Mid-line, the console opens a cell so the characters after it shift right; at the line's
        // end it just writes. At the edge the window record is refreshed as well.
        if (!eolp() || edge) {
            console_ops->open_cell();
            console_ops->write_char(ch);
            console_ops->close_cell();
            if (edge) refresh_window_record();
        } else {
            console_ops->write_char(ch);
        }
        Current_Column++;
        console_ops->flush();
        bracket_check(ch);
        return r;
    }
    ins(ch);
    bracket_check(ch);
    return 1;
}

int quoted_insert() {
    int saved_error = Error_Code;
    if (refuse_read_only(CBuf)) return 1;
    // A pending error message or keyboard quit refuses with 0 before any key is read.
    if (Error_Message[0] || Keyboard_Quit) return 0;
    int ch;
    unsigned char more[3]; // under UTF-8, the bytes that continue a typed character
    int n_more = 0;
    // A pending prefix argument supplies the byte instead of a key, and is consumed.
    if (Prefix_Argument) {
        ch = *Prefix_Argument & 0xFF;
        Prefix_Argument = nullptr;
    } else {
        Sequence_Pending = 1;
        ch = getkey() & 0xFF;
        // A typed character is taken whole; a byte that does not continue it
        // goes back to be read as the next key.
        int want = !UTF8_MODE ? 0 : ch >= 0xF0 && ch <= 0xF4 ? 3 : ch >= 0xE0 && ch <= 0xEF ? 2 : ch >= 0xC2 && ch <= 0xDF ? 1 : 0;
        // want is the number of continuation bytes a UTF-8 lead byte announces: one for 0xC2-0xDF,
        // two for 0xE0-0xEF, three for 0xF0-0xF4. For example, 0xE2 reads two more.
        while (n_more < want) {
            int c = getkey() & 0xFF;
            if ((c & 0xC0) != 0x80) {
                give_back_key(c);
                break;
            }
            more[n_more++] = static_cast<unsigned char>(c);
        }
        Sequence_Pending = 0;
    }
    // An abort character read here is inserted, not taken as an error.
    Error_Code = saved_error;
    if (CBuf == Mini_Buffer && ch == '\n') {
        ins(ch);
        return 1;
    }
    Keyboard_Quit = 0;
    // The lead byte and then each continuation byte are inserted one at a time. bracket_check sees
    // only the lead byte.
    insert_char_n(ch, 1);
    for (int i = 0; i < n_more; i++) insert_char_n(more[i], 1);
    bracket_check(ch);
    return 1;
}

// ---- save_buffers ------------------------------------------------------------

static int default_read_answer() { return read_key(); }
static int default_ask_again(const char* prompt) { return Prompt_Ops.yes_no(prompt); }
// The default writer saves CBuf, which save_one has selected, to its dir and file through
// save_file_with_backup.
static int default_write_buffer() { return save_file_with_backup(CBuf->dir, CBuf->file); }

// The prompt and write steps that save_buffers uses, held as replaceable function pointers.
Save_Buffers_Ops Save_Ops = {
    .read_answer = default_read_answer,
    .ask_again = default_ask_again,
    .write_buffer = default_write_buffer,
};

// Writes b (widened) to its file; -1 when writing failed.
static int save_one(Buffer* b) {
    Buffer* current = CBuf;
    select_buffer(b);
    // widen_buffer is called until it returns 0, so the whole text is written.
    while (widen_buffer(CBuf)) {}
    int r = Save_Ops.write_buffer();
    select_buffer(current);
    if (r < 0) return -1;
    // The caller's buffer is reselected whatever happens. Only on success is the modified flag
    // cleared, AUTOSAVE_FILE set and hits reset.
    b->flags &= ~BUFFER_MODIFIED;
    b->flags |= AUTOSAVE_FILE;
    b->hits = 0;
    return 1;
}

int save_buffers() {
    Buffer* start = CBuf;
    Buffer* b = start;
    // Walks the whole ring once, starting from the current buffer, and takes next up front. Only
    // modified buffers with a file name are considered; SAVE_NO_ASK buffers are saved without a
    // prompt.
    do {
        Buffer* next = b->next;
        if ((b->flags & BUFFER_MODIFIED) && b->file[0]) {
            int yes = 1;
            if (!(b->flags & SAVE_NO_ASK)) {
                flush(format_message("Buffer %s not saved. Save it? (y/n)", b->name).c_str());
                int c = Save_Ops.read_answer();
                if (c == 'y' || c == 'Y') yes = 1;
                else if (c == 'n' || c == 'N') yes = 0;
                else {
                    // A key other than y or n beeps and asks again through ask_again, whose answer
                    // must be 0 or 1. A quit or any other answer stops with -1, and the remaining
                    // buffers are not visited.
                    if (Keyboard_Quit) return -1;
                    beep();
                    int r = Save_Ops.ask_again(format_message("Buffer %s not saved. Save it", b->name).c_str());
                    if (r != 0 && r != 1) return -1;
                    yes = r;
                }
            }
            if (yes && save_one(b) < 0) return -1;
        }
        b = next;
    } while (b != start);
    message(" ");
    return 1;
}

// ---- text intrinsics ---------------------------------------------------------

void insert_intrinsic(const char* s) {
    if (refuse_read_only(CBuf)) return;
    insert_string(s);
}

int what_char() {
    if (!CLine || Point >= CLine->len) return 0;
    return line_byte(CLine, Point);
}

std::string count_chars() {
    long total = 0, position = 1;
    for (Line* l = CBuf->first_line; l; l = l->next) {
        // position is the 1-based byte offset of the point in the buffer. For example, point 3 on
        // a second line after a 10-byte first line gives 14.
        if (l == CLine) position = total + Point + 1;
        total += l->len;
    }
    int c = eobp() ? 0 : what_char();
    char buf[70];
    snprintf(buf, sizeof buf, "'@'=%d/0x%x/%#o, point %lu of %lu", c, c, c,
             static_cast<unsigned long>(position), static_cast<unsigned long>(total));
    // The '@' placeholder is replaced by the character itself. For 0, the leading quote becomes
    // '^' instead, so it reads ^@'.
    if (c) buf[1] = static_cast<char>(c);
    else buf[0] = '^';
    return std::string(buf);
}

void setmode(const char* name, int modes) {
    CBuf->modes = modes;
    // mode_name keeps at most 12 characters of name, and snprintf also bounds it by the field's
    // size.
    snprintf(CBuf->mode_name, sizeof CBuf->mode_name, "%.12s", name);
}

} // namespace mox
