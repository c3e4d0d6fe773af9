// display/window.cpp -- the window ring: creating, splitting, joining,
// deleting, resizing and switching windows, and the redisplay requests.
// Windows only mark rows and windows for redraw; the screen update draws.
#include "display/window.h"

#include "display/screen.h"
#include "edit/buflist.h"
#include "platform/messages.h"
#include "text/check.h"
#include "text/insdel.h"

#include <cstdlib>

namespace mox {

// Keeps the editor's windows in a circular singly linked ring through next, with MWindow as the
// current window and the one-row message window sometimes linked into the same ring. All buffers
// share one live point (CLine, Point, LineNum), so switching windows goes through
// save_window_point and then restore_window_point, and each window keeps its own point in
// point_mark. Splitting, deleting and resizing only change the top and rows of the windows
// involved and call the touch functions, which mark screen rows and set trashed so the screen
// update redraws them. bind_window_hooks gives these functions to the text store, so edits and
// narrowing move the marks of every window on the current buffer.
Window* MWindow = nullptr;
Window* Message_Window = nullptr;
Window* Mini_Return_Window = nullptr;
int TOP_WINDOW_ROW = 2;

// ---- records and the ring --------------------------------------------------

Window* create_window(int top, int rows, int column, int width) {
    // calloc zeroes the record, so next, buffer and both marks start null; top, rows and width are
    // raised to at least 1, and the caller must link the window into a ring.
    auto* w = static_cast<Window*>(calloc(1, sizeof(Window)));
    if (!w) exit_error("create_window: malloc error.");
    w->top = top < 1 ? 1 : top;
    w->rows = rows < 1 ? 1 : rows;
    w->width = width < 1 ? 1 : width;
    w->column = column;
    return w;
}

void create_message_window() {
    if (Message_Window) return;
    // The message window sits on the last screen row and starts as a ring of its own; one_window
    // keeps it beside MWindow when it finds it already in the ring.
    Message_Window = create_window(SCREEN_HEIGHT, 1, 1, SCREEN_WIDTH);
    Message_Window->next = Message_Window;
}

int is_message_window(const Window* w) { return w && w == Message_Window; }

static int minibuffer_active() { return Mini_Buffer != nullptr; }

// The window whose next is w.
static Window* window_before(Window* w) {
    // Loops forever if w is not in the ring.
    Window* p = w;
    while (p->next != w) p = p->next;
    return p;
}

// The position of b: the live point when it is current, else its saved one.
static Mark buffer_position(Buffer* b) {
    // m.n is an absolute line number: LineNum counts within the narrowed region, and nup adds the
    // lines hidden above it.
    Mark m{};
    if (b == CBuf) {
        m.line = CLine;
        m.point = Point;
        m.n = LineNum + b->nup;
    } else {
        m.line = b->line;
        m.point = b->point;
        m.n = b->linenum + b->nup;
    }
    return m;
}

void window_set_buffer(Window* w, Buffer* b) {
    // Both marks start at the buffer's position; trashed makes the update choose the top line and
    // draw afresh.
    Mark m = buffer_position(b);
    w->point_mark = m;
    w->top_mark = m;
    w->buffer = b;
    w->trashed = 1;
}

void window_set_buffer(Buffer* b) {
    if (!MWindow) {
        // The first call creates the main window; with TOP_WINDOW_ROW 2 and a 25-row screen it
        // gets 22 rows, so top + rows is 24, the row just above the message row.
        MWindow = create_window(TOP_WINDOW_ROW, SCREEN_HEIGHT - TOP_WINDOW_ROW - 1, 1, SCREEN_WIDTH);
        MWindow->next = MWindow;
    }
    // The old contents of MWindow's rows are marked before the buffer is swapped.
    touch_window();
    window_set_buffer(MWindow, b);
}

int count_windows_showing(Buffer* b) {
    if (!b || !MWindow) return 0;
    int n = 0;
    Window* w = MWindow;
    do {
        if (w->buffer == b) n++;
        w = w->next;
    } while (w != MWindow);
    return n;
}

int nwindows() {
    if (!MWindow) return 0;
    int n = 0;
    Window* w = MWindow;
    do {
        // The message window is counted when it is linked into the ring.
        n++;
        w = w->next;
    } while (w != MWindow);
    return n;
}

void save_window_point() {
    if (!MWindow || !CBuf || !MWindow->buffer) return;
    // A script may have made another buffer current without showing it; the
    // window's buffer then holds its own point in its saved fields, and the
    // live point belongs to a buffer the window does not show.
    MWindow->point_mark = buffer_position(MWindow->buffer);
}

void restore_window_point() {
    if (!MWindow || !MWindow->buffer) return;
    select_buffer(MWindow->buffer);
    const Mark& m = MWindow->point_mark;
    if (!m.line) return; // never shown yet: keep the buffer's own point
    CLine = m.line;
    Point = m.point;
    // The saved n is absolute, so subtracting the buffer's current nup gives the line number
    // within the narrowed region.
    LineNum = m.n - CBuf->nup;
}

// The switching step pair: the point goes into the window left, and comes
// from the window entered.
static void select_window(Window* w) {
    save_window_point();
    MWindow = w;
    restore_window_point();
}

// Cycles with other_window until w is current (w must be in the ring).
static void go_to_window(Window* w) {
    // Stops after a full lap, so for a w outside the ring MWindow ends back where it started.
    Window* start = MWindow;
    while (MWindow != w) {
        other_window();
        if (MWindow == start) break;
    }
}

// Walks back from CLine over at most k lines; *moved gets the count walked.
static Line* line_above(int k, int* moved) {
    Line* l = CLine;
    int i = 0;
    // Stops at the buffer's first line, so *moved may be less than k near the top.
    while (i < k && l->prev && l != CBuf->first_line) {
        l = l->prev;
        i++;
    }
    *moved = i;
    return l;
}

// Lines from l down to CLine (0 when l is CLine); -1 when CLine does not follow l.
static int lines_down_to_point(Line* l) {
    int n = 0;
    // Walks only forward, so it gives -1 when CLine lies above l.
    for (; l; l = l->next, n++)
        if (l == CLine) return n;
    return -1;
}

// The top line the screen update would choose for MWindow, stored in its top
// mark with its absolute number.
static void choose_top_line() {
    // With no top line from the update, the point's line becomes the top. E.g. LineNum 40, nup 10
    // and a top three lines above the point give n = 47.
    Line* top = top_line_for_window();
    if (!top) top = CLine;
    int d = lines_down_to_point(top);
    if (d < 0) { top = CLine; d = 0; }
    MWindow->top_mark.line = top;
    MWindow->top_mark.point = 0;
    MWindow->top_mark.n = LineNum + CBuf->nup - d;
}

// ---- switching, splitting, joining -----------------------------------------

int other_window() {
    if (!MWindow) return 1;
    select_window(MWindow->next);
    return 1;
}

int split_window() {
    // The halves get n/2 and n - n/2 - 1 rows, with one separating row between them. E.g. 22 rows
    // at top 2: the upper half keeps rows 2..12, row 13 separates, and the lower half gets rows
    // 14..23.
    if (MWindow->rows < 5) {
        error("Window too small.");
        return 0;
    }
    // The window's buffer must be current so that CLine and Point are this window's point when the
    // top line is chosen and copied into the new window.
    select_buffer(MWindow->buffer);
    int n = MWindow->rows;
    Window* w = create_window(MWindow->top + n / 2 + 1, n - n / 2 - 1, MWindow->column, MWindow->width);
    MWindow->rows = n / 2;
    choose_top_line();
    touch_window();
    w->buffer = CBuf;
    w->point_mark = buffer_position(CBuf);
    w->next = MWindow->next;
    MWindow->next = w;
    // Moves into the new lower half; save and restore hand it the same point the upper half had.
    other_window();
    touch_window();
    choose_top_line();
    // The cursor stays in the half where it was last seen on the screen.
    int row = screen_row_of_point();
    // Row 0 means the point's line is on no drawn row, and the cursor stays in the lower half.
    if (row) {
        Window* s = MWindow;
        do {
            if (s->buffer == CBuf && row >= s->top && row < s->top + s->rows) {
                go_to_window(s);
                break;
            }
            s = s->next;
        } while (s != MWindow);
    }
    return 1;
}

int one_window() {
    // The message window cannot be made the only window.
    if (!MWindow || is_message_window(MWindow)) return 0;
    int mini_linked = 0;
    Window* w = MWindow->next;
    while (w != MWindow) {
        Window* next = w->next;
        // The message window is never freed; it is relinked after MWindow below.
        if (is_message_window(w)) {
            mini_linked = 1;
        } else {
            if (w->buffer != MWindow->buffer) touch_window_rows(w, 0);
            free(w);
        }
        w = next;
    }
    if (mini_linked) {
        MWindow->next = Message_Window;
        Message_Window->next = MWindow;
    } else {
        MWindow->next = MWindow;
    }
    // MWindow takes the full height, as in the first window_set_buffer.
    MWindow->top = TOP_WINDOW_ROW;
    MWindow->rows = SCREEN_HEIGHT - TOP_WINDOW_ROW - 1;
    touch_window();
    return 1;
}

int delete_window() {
    if (!MWindow || MWindow->next == MWindow) return 0;
    // While the minibuffer is active, the message window cannot be deleted, and neither can a
    // window in a ring of two.
    if (minibuffer_active() && (is_message_window(MWindow) || MWindow->next->next == MWindow)) return 0;
    Window* gone = MWindow;
    // below is the top row of the window directly under gone. For the lowest window it equals
    // SCREEN_HEIGHT, and the window above, whose separator row ends just before gone->top, takes
    // the space instead. E.g. deleting rows 14..23 lets the window at rows 2..12 grow to 22 rows.
    int below = gone->top + gone->rows + 1;
    Window* taker = nullptr;
    for (Window* w = gone->next; w != gone; w = w->next) {
        if (is_message_window(w)) continue;
        if (below != SCREEN_HEIGHT ? w->top == below : w->top + w->rows + 1 == gone->top) {
            taker = w;
            break;
        }
    }
    if (!taker) return 0;
    if (below != SCREEN_HEIGHT) taker->top = gone->top;
    taker->rows += gone->rows + 1;
    // gone is still linked while other_window cycles, so its point is saved and the taker's
    // restored; only then is it unlinked and freed.
    go_to_window(taker);
    touch_window();
    window_before(gone)->next = gone->next;
    free(gone);
    return 1;
}

int enlarge_window() {
    if (!MWindow || is_message_window(MWindow) || MWindow->next == MWindow) return 0;
    Window* donor = MWindow->next;
    while (donor != MWindow && (is_message_window(donor) || donor->rows <= 2)) donor = donor->next;
    if (donor == MWindow) return 0;
    // The rows taken from or given to the donor shift the tops of the windows met between donor
    // and MWindow in ring order by one row.
    if (donor->top < MWindow->top) {
        donor->rows--;
        Window* w = donor;
        do {
            w = w->next;
            if (!is_message_window(w)) w->top--;
        } while (w != MWindow);
        MWindow->rows++;
    } else {
        MWindow->rows++;
        Window* w = MWindow;
        do {
            w = w->next;
            if (!is_message_window(w)) w->top++;
        } while (w != donor);
        donor->rows--;
    }
    touch_all_windows();
    return 1;
}

int enable_top_status_line(int flag) {
    if (!MWindow) return 0;
    Window* w = MWindow;
    // Finds the ordinary window starting at TOP_WINDOW_ROW; without one nothing changes.
    while (w->top != TOP_WINDOW_ROW || is_message_window(w)) {
        w = w->next;
        if (w == MWindow) return 0;
    }
    if (flag && TOP_WINDOW_ROW == 1) {
        // The top window needs 3 rows to give one up; otherwise the display is first cut to one
        // window.
        if (w->rows < 3) {
            one_window();
            w = MWindow;
            if (w->rows < 3) return 0;
        }
        TOP_WINDOW_ROW = 2;
        w->top = 2;
        w->rows--;
    } else if (!flag && TOP_WINDOW_ROW == 2) {
        TOP_WINDOW_ROW = 1;
        w->top = 1;
        w->rows++;
    } else {
        return 0;
    }
    touch_all_windows();
    return 1;
}

int pop2buf(const char* name) {
    Buffer* prev = CBuf;
    // The current buffer and its point are kept before setbuf makes the named buffer current.
    Mark prev_point = buffer_position(CBuf);
    if (!setbuf(name)) return 0;
    Buffer* b = CBuf;
    // The window to avoid is the one the minibuffer returns to, or else MWindow, so the buffer
    // appears in another window.
    Window* exclude = minibuffer_active() && Mini_Return_Window ? Mini_Return_Window : MWindow;
    Window* cand = nullptr;
    Window* w = MWindow;
    do {
        // cand ends as the first eligible window already showing b, or else the last eligible
        // window walked.
        if (!is_message_window(w) && w != exclude) {
            cand = w;
            if (w->buffer == b) break;
        }
        w = w->next;
    } while (w != MWindow);
    // Selecting b moved the live point out of the window's buffer; put the
    // window's own buffer back as current before the window switching.
    if (MWindow->buffer && buffer_exists(MWindow->buffer)) select_buffer(MWindow->buffer);
    if (cand) {
        go_to_window(cand);
        // restore_window_point gave the point saved in cand; when b was already current, the point
        // from before the call is put back.
        if (b == prev) {
            select_buffer(b);
            CLine = prev_point.line;
            Point = prev_point.point;
            LineNum = prev_point.n - CBuf->nup;
        }
    } else {
        if (minibuffer_active() && Mini_Return_Window) go_to_window(Mini_Return_Window);
        // With no other window, the current (or return) window is split and the other half showing
        // the same buffer is taken.
        if (split_window()) {
            Buffer* shown = MWindow->buffer;
            Window* s = MWindow->next;
            while (s != MWindow && (is_message_window(s) || s->buffer != shown)) s = s->next;
            go_to_window(s);
            MWindow->column = 1;
        }
    }
    // Only a window not already showing b gets its marks reset to b's position.
    if (MWindow->buffer != b) {
        select_buffer(b);
        window_set_buffer(b);
    } else {
        select_buffer(b);
    }
    return 1;
}

// ---- information -----------------------------------------------------------

int window_info(int c, int* value) {
    switch (c) {
    case 'r': *value = MWindow->rows; return 1;
    case 't': *value = MWindow->top; return 1;
    case 'w': *value = MWindow->width; return 1;
    case 'c': *value = MWindow->column; return 1;
    }
    *value = 0;
    return 0;
}

int window_line() {
    // The 1-based row of the point within the window; 0 when the window shows another buffer, 1
    // when the point lies above the chosen top line.
    if (!MWindow || MWindow->buffer != CBuf) return 0;
    Line* top = top_line_for_window();
    if (!top) top = CLine;
    int d = lines_down_to_point(top);
    return d < 0 ? 1 : d + 1;
}

void recenter(int n) {
    touch_window();
    if (n == 0) {
        // The top line is chosen afresh: the point lands in the middle.
        MWindow->top_mark.line = nullptr;
        redraw();
        return;
    }
    if (MWindow->buffer != CBuf) return;
    // An out-of-range n centres the point: 22 rows give n 11, so the top is 10 lines above the
    // point.
    if (n < 1 || n > MWindow->rows) n = MWindow->rows / 2;
    int moved;
    Line* top = line_above(n - 1, &moved);
    MWindow->top_mark.line = top;
    MWindow->top_mark.point = 0;
    MWindow->top_mark.n = LineNum + CBuf->nup - moved;
    update(top, 0, 0);
}

int line_visible(int n) {
    // goto_line only finds the target line; pop_spot returns the point to where it was.
    push_spot();
    goto_line(n);
    Line* target = CLine;
    pop_spot();
    Line* top = MWindow->top_mark.line;
    Line* l = target;
    // The line is visible when walking up at most rows lines from it meets the top mark before the
    // buffer's first line.
    for (int i = 0; i < MWindow->rows && l; i++) {
        if (l == top) return 1;
        if (l == CBuf->first_line) return 0;
        l = l->prev;
    }
    return 0;
}

int screen_row_of_point() {
    // Rows 1 to SCREEN_HEIGHT - 2 are searched; 0 when the point's line is on none of them.
    for (int r = 1; r <= SCREEN_HEIGHT - 2; r++)
        if (screen_row_line(r) == CLine) return r;
    return 0;
}

void change_screen_size(int columns, int rows) {
    if (!MWindow) return;
    if (columns < 5) columns = 5;
    if (rows < 5) rows = 5;
    if (rows != SCREEN_HEIGHT) {
        Window* low = nullptr;
        Window* w = MWindow;
        do {
            // low is the window whose separator row lies just above the message row.
            if (!is_message_window(w) && w->top + w->rows == SCREEN_HEIGHT - 1) low = w;
            w = w->next;
        } while (w != MWindow);
        // The lowest window absorbs the change: a new height of 30 with low at top 14 gives 15
        // rows. With no such window, or 1 row or fewer left, the display becomes one window from
        // the top.
        int r = low ? rows - low->top - 1 : 0;
        if (low && r > 1) {
            low->rows = r;
        } else {
            Window* first = MWindow;
            do {
                if (!is_message_window(first) && first->top == TOP_WINDOW_ROW) break;
                first = first->next;
            } while (first != MWindow);
            go_to_window(first);
            one_window();
            int n = rows - TOP_WINDOW_ROW - 1;
            MWindow->rows = n < 1 ? 1 : n;
        }
    }
    if (columns != SCREEN_WIDTH && CBuf) {
        // Column-colour tables follow the width; new columns repeat the last one.
        Buffer* b = CBuf;
        do {
            if (b->column_colors) {
                auto* p = static_cast<unsigned char*>(realloc(b->column_colors, static_cast<size_t>(columns)));
                if (p) {
                    // When widening, the new columns repeat the last old column; when narrowing,
                    // the array is only shortened.
                    for (int i = SCREEN_WIDTH; i < columns; i++) p[i] = p[SCREEN_WIDTH - 1];
                    b->column_colors = p;
                } else {
                    // An array of the old width would be read past its end.
                    free(b->column_colors);
                    b->column_colors = nullptr;
                    b->column_colors_on = 0;
                }
            }
            b = b->next;
        } while (b != CBuf);
    }
    // The display is reset while the old sizes are still set and reinitialised after the new ones
    // are stored.
    reset_display();
    SCREEN_WIDTH = columns;
    SCREEN_HEIGHT = rows;
    init_display(0);
    Window* w = MWindow;
    do {
        w->width = columns;
        w = w->next;
    } while (w != MWindow);
    if (Message_Window) {
        Message_Window->top = rows;
        Message_Window->width = columns;
    }
    redraw();
}

// ---- redisplay requests ----------------------------------------------------

void touch_window() {
    // Nothing is marked while a full update is pending.
    if (full_update_pending || !MWindow) return;
    touch_screen_rows(MWindow->top, MWindow->rows, 0);
    MWindow->trashed = 1;
}

void touch_all_windows() {
    if (!MWindow) return;
    // touch_window works only on MWindow, so MWindow itself steps round the ring and ends back at
    // save.
    Window* save = MWindow;
    do {
        touch_window();
        MWindow = MWindow->next;
    } while (MWindow != save);
    // With TOP_WINDOW_ROW 2, row 1 belongs to no window and is marked here.
    if (TOP_WINDOW_ROW != 1 && !full_update_pending) touch_screen_rows(1, 1, 0);
}

void touch_window_rows(Window* w, int all) {
    if (!w) return;
    Window* v = w;
    do {
        touch_screen_rows(v->top, v->rows, 1);
        v->trashed = 1;
        v = v->next;
    } while (all && v != w);
}

void touch_buffer_windows(Buffer* b) {
    if (!MWindow) return;
    Window* w = MWindow;
    do {
        if (w->buffer == b) touch_window_rows(w, 0);
        w = w->next;
    } while (w != MWindow);
}

// ---- following the text store -----------------------------------------------

// update_marks: the point and top marks of every window on CBuf follow the change.
static void follow_edit(int kind, int n, unsigned line) {
    Window* w = MWindow;
    if (!w) return;
    do {
        // Only windows on the current buffer move, since the edit happened in CBuf.
        if (w->buffer == CBuf) {
            adjust_mark(&w->point_mark, kind, n, line);
            adjust_mark(&w->top_mark, kind, n, line);
        }
        w = w->next;
    } while (w && w != MWindow);
}

// After narrowing: other windows on this buffer whose point is now hidden move
// to the point.
static void follow_narrowing() {
    Window* w = MWindow;
    if (!w) return;
    do {
        if (w != MWindow && w->buffer == CBuf) {
            int n = w->point_mark.n;
            if (n <= CBuf->nup || n > CBuf->nup + Max_LineNum) {
                w->point_mark.line = CLine;
                w->point_mark.point = Point;
                w->point_mark.n = LineNum + CBuf->nup;
            }
            touch_window_rows(w, 0);
        }
        w = w->next;
    } while (w != MWindow);
}

static std::string check_window_marks() {
    Window* w = MWindow;
    if (!w) return "";
    std::string e;
    do {
        // MWindow's point mark is skipped, since its point lives in CLine and Point; a top mark is
        // checked only once set, and the first error found is kept.
        if (e.empty() && w->buffer == CBuf && w != MWindow) e = check_mark("window point", &w->point_mark);
        if (e.empty() && w->buffer == CBuf && w->top_mark.line) e = check_mark("window top", &w->top_mark);
        w = w->next;
    } while (w != MWindow);
    return e;
}

void bind_window_hooks() {
    Text_Hooks = {
        .follow_edit          = follow_edit,
        .touch_line           = touch_line,
        .touch_window         = touch_window,
        .touch_all_windows    = touch_all_windows,
        .touch_buffer_windows = touch_buffer_windows,
        .windows_showing      = count_windows_showing,
        .narrowed             = follow_narrowing,
        .check_windows        = check_window_marks,
    };
}

} // namespace mox
