// text/region.cpp -- the parts of narrowing, user marks and regions that the
// text store itself relies on.
#include "text/region.h"

#include "text/buffer.h"
#include "text/insdel.h"

#include <string>

namespace mox {

int widen_buffer(Buffer*) { return 0; } // narrowing comes later

void invalidate_user_marks(Buffer* b) {
    for (Mark* m = b->user_marks; m; m = m->next) m->flags |= MARK_INVALID;
    b->user_marks = nullptr;
}

void copy_region_to_buffer(Buffer* dest) {
    Mark* m = CBuf->marks;
    if (!m) return;
    // Collect the text between the point and the mark, whichever comes first.
    push_spot();
    int here = LineNum + CBuf->nup;
    Line* from_line = CLine;
    int from_point = Point;
    Line* to_line = m->line;
    int to_point = m->point;
    if (m->n < here || (m->n == here && m->point < Point)) {
        std::swap(from_line, to_line);
        std::swap(from_point, to_point);
    }
    std::string text;
    for (Line* l = from_line; l; l = l->next) {
        int a = l == from_line ? from_point : 0;
        int e = l == to_line ? to_point : l->len;
        if (e > a) text.append(reinterpret_cast<const char*>(l->data) + a, static_cast<size_t>(e - a));
        if (l == to_line) break;
    }
    pop_spot();
    Buffer* src = CBuf;
    select_buffer(dest);
    insert_text(text.data(), static_cast<int>(text.size()));
    select_buffer(src);
}

} // namespace mox
