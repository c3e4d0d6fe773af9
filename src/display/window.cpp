// display/window.cpp -- the Window record, the window ring and the redisplay
// requests. The screen update that acts on the requests comes later; until
// then the requests only set the windows' trashed flags.
#include "display/window.h"

#include "main/messages.h"

#include <cstdlib>

namespace mox {

Window* MWindow = nullptr;
int TOP_WINDOW_ROW = 2;
int SCREEN_WIDTH = 80;
int SCREEN_HEIGHT = 25;
int full_update_pending = 0;

// ---- windows ---------------------------------------------------------------

Window* create_window(int top, int rows, int column, int width) {
    auto* w = static_cast<Window*>(calloc(1, sizeof(Window)));
    if (!w) exit_error("create_window: malloc error.");
    w->top = top < 1 ? 1 : top;
    w->rows = rows < 1 ? 1 : rows;
    w->width = width < 1 ? 1 : width;
    w->column = column;
    return w;
}

void window_set_buffer(Buffer* b) {
    if (!MWindow) {
        MWindow = create_window(TOP_WINDOW_ROW, SCREEN_HEIGHT - TOP_WINDOW_ROW - 1, 1, SCREEN_WIDTH);
        MWindow->next = MWindow;
    }
    touch_window();
    // The buffer's position: the live point when it is current, else the saved one.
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
    MWindow->point_mark = m;
    MWindow->top_mark = m;
    MWindow->buffer = b;
    MWindow->trashed = 1;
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
        n++;
        w = w->next;
    } while (w != MWindow);
    return n;
}

void save_window_point() {
    if (!MWindow) return;
    MWindow->point_mark.line = CLine;
    MWindow->point_mark.point = Point;
    MWindow->point_mark.n = LineNum + CBuf->nup;
}

void restore_window_point() {
    if (!MWindow || !MWindow->buffer) return;
    select_buffer(MWindow->buffer);
    CLine = MWindow->point_mark.line;
    Point = MWindow->point_mark.point;
    LineNum = MWindow->point_mark.n - CBuf->nup;
}

// ---- redisplay requests ----------------------------------------------------

void touch_window() {
    if (full_update_pending || !MWindow) return;
    MWindow->trashed = 1;
}

void touch_all_windows() {
    if (!MWindow) return;
    Window* w = MWindow;
    do {
        w->trashed = 1;
        w = w->next;
    } while (w != MWindow);
}

void touch_line(int) {}

void touch_window_rows(Window* w, int all) {
    if (!w) return;
    if (!all) { w->trashed = 1; return; }
    touch_all_windows();
}

void touch_buffer_windows(Buffer* b) {
    if (!MWindow) return;
    Window* w = MWindow;
    do {
        if (w->buffer == b) touch_window_rows(w, 0);
        w = w->next;
    } while (w != MWindow);
}

} // namespace mox
