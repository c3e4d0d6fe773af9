// display/status.cpp -- window status lines, the top status line and the
// message line.
#include "display/status.h"

#include "display/screen.h"
#include "display/window.h"
#include "edit/motion.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/utf8.h"

#include <cstdio>
#include <cstring>

namespace mox {

// Builds and draws the rows that carry information rather than buffer text: each window's status
// line, the top status line on screen row 1 and the message line on the last row. status_line_text
// puts a fixed run of flag characters in front of an expanded format, either the buffer's own or
// Status_Line_String, and draw_status_line turns the result into cells and writes them through the
// screen-row table. draw_message renders a message or error and sets Message_Line_State to -1.
// refresh_message_area, called on later refreshes, moves that state to 1 and then clears the row,
// except while the minibuffer's window is linked, when it redraws the minibuffer line instead.
char Status_Line_String[80] = " ^Ke: quit, ^Kg: get file, ^K^W: write file | %b  (%m%n%o) %p";
// 131 bytes hold the 130 characters that set_top_status_line keeps, plus the terminator.
char Top_Status_Text[131] = "If you see this, you have an installation problem.";

// 0 empty; 1 shows a message the next refresh removes; < 0 drawn during this update.
static int Message_Line_State = 0;
// The cached clock text and the time it was made; time_text reuses it for up to 30 seconds.
static char Time_Text[16];
static time_t Time_Made = 0;

// ---- formats -----------------------------------------------------------------

void set_status_line(const char* format, int global) {
    // The global format or the current buffer's own; snprintf is given 80 bytes, so at most 79
    // characters are kept.
    char* dst = global ? Status_Line_String : CBuf->status_line;
    snprintf(dst, 80, "%.79s", format);
}

std::string set_top_status_line(const char* text) {
    std::string old = Top_Status_Text;
    snprintf(Top_Status_Text, sizeof Top_Status_Text, "%.130s", text);
    // Row 1 is marked changed so that the next update redraws the top status line with the new
    // text.
    touch_screen_rows(1, 1, 0);
    return old;
}

time_t time_text_made() { return Time_Made; }

std::string time_text() {
    if (!DISPLAY_TIME) return "";
    time_t now = time(nullptr);
    // Within 30 seconds of the last make the cached text is returned as it is, so the shown minute
    // can lag by up to that long.
    if (Time_Made && now - Time_Made < 30) return Time_Text;
    struct tm tm;
    localtime_r(&now, &tm);
    snprintf(Time_Text, sizeof Time_Text, "%s", format_time_text(tm.tm_hour, tm.tm_min, DISPLAY_TIME).c_str());
    Time_Made = now;
    return Time_Text;
}

// Example: hour 18, minute 8 gives "6:08pm" in 12-hour form (18 % 12 is 6) and "[18:08]" in
// 24-hour form; hour 0 shows as 12am because 0 % 12 is 0.
std::string format_time_text(int h, int m, int display_time) {
    char buf[16];
    if (display_time > 0)
        snprintf(buf, sizeof buf, "%d:%02d%s", h % 12 == 0 ? 12 : h % 12, m, h < 12 ? "am" : "pm");
    else
        snprintf(buf, sizeof buf, "[%d:%02d]", h, m);
    return buf;
}

// Control and eight-bit bytes of a substituted text in caret and tilde form.
static void append_shown(std::string& out, const char* s) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++) {
        int c = *p;
        // In UTF-8 mode a valid multibyte sequence is copied whole: p skips n - 1 bytes and the
        // loop increment skips the last. Invalid bytes fall through to the forms below.
        if (c >= 128 && UTF8_MODE) {
            uint32_t cp;
            int w;
            int len = static_cast<int>(strlen(reinterpret_cast<const char*>(p)));
            if (int n = utf8_char_at(p, 0, len, &cp, &w)) {
                out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
                p += n - 1;
                continue;
            }
        }
        // Bytes 128 to 159 and 255 get a tilde and lose 128, so 0x9B shows as ~^[ and 255 as ~^?;
        // bytes 160 to 254 are copied as they are.
        if ((c >= 128 && c < 160) || c == 255) {
            out += '~';
            c -= 128;
        }
        if (c < 32 || c == 127) {
            out += '^';
            out += static_cast<char>(c == 127 ? '?' : c + 64);
        } else {
            out += static_cast<char>(c);
        }
    }
}

// The position: line numbers, or where the window is in the buffer.
static std::string position_text() {
    char buf[40];
    if (LINENUMBERS) {
        snprintf(buf, sizeof buf, "%d/%d", LineNum, Max_LineNum);
        return buf;
    }
    Window* w = MWindow;
    // With a display open, the window's first and last rows in the screen-row table give the lines
    // actually shown; without one only the top mark is known and last stays null.
    Line* first = display_exists() ? screen_row_line(w->top) : w->top_mark.line;
    Line* last = display_exists() ? screen_row_line(w->top + w->rows - 1) : nullptr;
    // A null last row, or one showing the buffer's last line or the [EOB] marker, counts as the
    // end being visible.
    if (last == CBuf->last_line || is_eob_line(last)) last = nullptr;
    if (first == CBuf->first_line) return last ? "Top" : "All";
    if (!last) return "Bot";
    long long pct = Max_LineNum ? 100LL * LineNum / Max_LineNum : 0;
    snprintf(buf, sizeof buf, "%lld%%", pct);
    return buf;
}

std::string status_line_text(int recompute_column) {
    Buffer* b = CBuf;
    std::string s;
    // '<' means the window is panned away from column 1; then come %% for read-only, ** for
    // modified or --, then one character each for marks, file changed, spots, line ending (B
    // binary, L when not CRLF) and undo.
    s += MWindow->column != 1 ? '<' : '-';
    if (b->flags & READ_ONLY) s += "%%";
    else if (b->flags & BUFFER_MODIFIED) s += "**";
    else s += "--";
    s += b->marks ? 'm' : '-';
    s += (b->flags & FILE_CHANGED) ? 'd' : '-';
    s += b->spots ? 's' : '-';
    s += (b->flags & BINARY_FILE) ? 'B' : !(b->flags & CRLF_FILE) ? 'L' : '-';
    s += (b->flags & UNDO_ENABLED) ? '+' : '-';
    const char* fmt = b->status_line[0] ? b->status_line : Status_Line_String;
    for (const char* p = fmt; *p; p++) {
        if (*p != '%') {
            s += *p;
            continue;
        }
        char buf[24];
        // A % at the very end of the format reads the terminator, which reaches default and ends
        // the text, so the loop never runs past the string.
        switch (*++p) {
        case 'b': append_shown(s, b->name); break;
        case 'f': append_shown(s, b->file); break;
        case 'm': append_shown(s, b->mode_name); break;
        case 'n': if (b->narrow) s += " Narrow"; break;
        case 'o': if (b->flags & OVERWRITE_MODE) s += " Ovwrt"; break;
        case 'a': if (b->flags & ABBREV_MODE) s += " abbrev"; break;
        case 'p': s += position_text(); break;
        case 'c':
            if (LINENUMBERS >= 2) {
                snprintf(buf, sizeof buf, "%d", recompute_column ? what_column() : Current_Column);
                s += buf;
            } else if (!s.empty()) {
                s.pop_back();
            }
            break;
        case 't': s += time_text(); break;
        case 'v': s += MOX_VERSION; break;
        case '%': s += '%'; break;
        default: goto done; // an unknown specifier ends the text
        }
    }
done:
    if (Display_Hooks.macro_defining()) s += " [Macro]";
    return s;
}

// Text into cells from column 0 (UTF-8 characters as one cell each), then
// padded with fill; every cell in one colour; nothing past width.
static void text_to_cells(Cell* cells, const std::string& text, int width, uint32_t fill, int color) {
    // k counts cells and i bytes. A zero-width character becomes the combining mark of the
    // previous cell if that cell has none, and is dropped otherwise; a double-width character
    // takes two cells (the second holds 0) and is left out when only one cell is left.
    const auto* d = reinterpret_cast<const unsigned char*>(text.data());
    int len = static_cast<int>(text.size());
    int k = 0;
    for (int i = 0; i < len && k < width; i++) {
        uint32_t cp = d[i];
        int w = 1;
        if (cp >= 128 && UTF8_MODE) {
            uint32_t u;
            int uw;
            if (int n = utf8_char_at(d, i, len, &u, &uw)) {
                i += n - 1;
                if (uw == 0) {
                    if (k > 0 && !cells[k - 1].comb) cells[k - 1].comb = u;
                    continue;
                }
                cp = u;
                w = uw;
            }
        }
        if (k + w > width) break;
        cells[k++] = Cell{cp, 0, static_cast<uint16_t>(color)};
        if (w == 2) cells[k++] = Cell{0, 0, static_cast<uint16_t>(color)};
    }
    for (; k < width; k++) cells[k] = Cell{fill, 0, static_cast<uint16_t>(color)};
}

void draw_status_line(int recompute_column) {
    if (!display_exists() || !MWindow || is_message_window(MWindow)) return;
    // The status line sits on the row just below the window's last text row.
    int row = MWindow->top + MWindow->rows;
    Screen_Row* s = screen_row(row);
    if (!s) return;
    // The whole next row is blanked first, so cells past a narrow window's width show blanks and
    // not stale text.
    for (Cell& c : s->next) c = Cell{' ', 0, 0};
    text_to_cells(s->next.data(), status_line_text(recompute_column), MWindow->width < SCREEN_WIDTH ? MWindow->width : SCREEN_WIDTH, '-',
                  COLOR_STATUS);
    write_screen_row(row);
    // Clearing line and changed keeps the window update from treating this row as a buffer line or
    // redrawing it again.
    s->line = nullptr;
    s->changed = 0;
}

void draw_top_status_line() {
    Screen_Row* s = screen_row(1);
    // When the first window starts on row 1 there is no top status row, and nothing is drawn.
    if (!s || TOP_WINDOW_ROW == 1) return;
    text_to_cells(s->next.data(), Top_Status_Text, SCREEN_WIDTH, ' ', COLOR_MENU);
    write_screen_row(1);
    s->line = nullptr;
    s->changed = 0;
}

// ---- the message line -----------------------------------------------------------

void draw_message(const char* text) {
    if (BATCH || !display_exists()) return;
    if (!text[0]) {
        if (!Keyboard_Quit) return;
        text = "Quit!";
    }
    // Errors are recognised by pointer identity with Error_Message or by the Quit! text. They
    // touch every window, get the error colour, ring the bell and discard typed-ahead input.
    bool is_error = text == Error_Message || strcmp(text, "Quit!") == 0;
    if (is_error) touch_all_windows();
    int row = SCREEN_HEIGHT;
    Screen_Row* s = screen_row(row);
    if (!s) return;
    std::string saved_prompt;
    // Mini_Prompt is swapped out around the render and swapped back afterwards, so render_text_row
    // sees an empty prompt.
    saved_prompt.swap(Mini_Prompt); // the prompt is left out of a message
    int written = render_text_row(row, reinterpret_cast<const unsigned char*>(text), static_cast<int>(strlen(text)),
                                  is_error ? COLOR_ERROR : COLOR_MESSAGE);
    Mini_Prompt.swap(saved_prompt);
    s->line = nullptr;
    s->changed = 0;
    if (is_error || Keyboard_Quit) {
        console_ops->ring_bell();
        console_ops->flush();
        discard_input();
    }
    if (!written) {
        blank_screen_row(row);
    } else if (Mini_Buffer) {
        console_ops->flush();
        input_pending(10);
    }
    // -1 marks the row as drawn during this update, so that the next refresh_message_area keeps it
    // instead of clearing it.
    Message_Line_State = -1;
}

void set_message_line_in_use() { Message_Line_State = -1; }

int message_line_showing() { return Message_Line_State != 0; }

// Whether the message-line window is linked into the ring (the minibuffer reads).
static bool message_window_linked() {
    if (!Message_Window || !MWindow) return false;
    Window* w = MWindow;
    do {
        if (w == Message_Window) return true;
        w = w->next;
    } while (w != MWindow);
    return false;
}

void refresh_message_area() {
    if (Display_Hooks.macro_executing() || !display_exists()) return;
    int row = SCREEN_HEIGHT;
    Screen_Row* s = screen_row(row);
    if (!s) return;
    // While the minibuffer reads, the ring is cycled to the message window, its current line is
    // drawn on the last row with the top mark set to that line, and the ring is cycled back to the
    // window that was current.
    if (Mini_Buffer && message_window_linked()) {
        Window* back = MWindow;
        while (MWindow != Message_Window) other_window();
        if (MESSAGE_BUFFER[0] && s->has_content) {
            console_ops->flush();
            input_pending(10);
        }
        MWindow->top_mark.line = CLine;
        MWindow->top_mark.point = 0;
        MWindow->top_mark.n = LineNum + CBuf->nup;
        s->region_start = s->region_end = -1;
        // The region is shown only when the mark and point are both on this line; the ends are
        // ordered so that start holds the smaller offset.
        if (HIGHLIGHT && CBuf->visible_marks && CBuf->marks && CBuf->marks->line == CLine) {
            int a = CBuf->marks->point, b = Point;
            s->region_start = a < b ? a : b;
            s->region_end = a < b ? b : a;
        }
        draw_line(CLine, row);
        while (MWindow != back) other_window();
        Message_Line_State = 1;
        return;
    }
    // A message drawn in this update (-1) survives one refresh as 1; on the next, with no error or
    // message text left, the row is blanked, the cursor is put back unless the window is trashed,
    // and the state drops to 0.
    if (Message_Line_State != 0 && !Error_Message[0] && !MESSAGE_BUFFER[0]) {
        if (Message_Line_State < 0) {
            Message_Line_State = 1;
        } else {
            blank_screen_row(row);
            s->line = nullptr;
            if (!MWindow->trashed) place_cursor();
            Message_Line_State = 0;
        }
        return;
    }
    Message_Line_State = Error_Message[0] || MESSAGE_BUFFER[0] ? 1 : 0;
}

void show_message_now() {
    if (BATCH || !display_exists()) return;
    // The message is drawn and flushed at once instead of waiting for the next update.
    draw_message(MESSAGE_BUFFER);
    console_ops->flush();
}

} // namespace mox
