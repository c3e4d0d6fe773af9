// text/check.cpp -- dump_buffer, set_buffer_text and check_invariants.
#include "text/check.h"

#include "text/buffer.h"
#include "text/insdel.h"

#include <cstring>

namespace mox {

// Turns the current buffer into a picture string and back, and checks its structure for tests.
// dump_buffer writes every byte of every line, putting '^' before the top mark and '|' before the
// point, in that order when both share a position. set_buffer_text reads such a picture, empties
// the buffer, inserts the text and puts the mark and point where the picture had them, leaving the
// buffer unmodified. check_invariants returns an empty string when lines, counters, stacks, user
// marks and the line allocator agree, or else a message for the first problem it finds.
std::string dump_buffer() {
    std::string out;
    const Mark* mark = CBuf->marks;
    for (Line* l = CBuf->first_line; l; l = l->next) {
        for (int i = 0; i <= l->len; i++) {
            if (mark && mark->line == l && mark->point == i) out += '^';
            if (l == CLine && Point == i) out += '|';
            if (i < l->len) out += static_cast<char>(line_byte(l, i));
        }
    }
    return out;
}

void set_buffer_text(const char* picture) {
    // Empties the mark stack without moving, so that the picture's '^' becomes the only mark.
    while (pop_mark(0)) {}
    erase_buffer();
    std::string text;
    int point_at = -1, mark_at = -1;
    // Positions are offsets into the text with the markers removed, and a later marker of the same
    // kind replaces an earlier one: "ab|c^d" gives text "abcd", point_at 2 and mark_at 3.
    for (const char* p = picture; *p; p++) {
        if (*p == '|') point_at = static_cast<int>(text.size());
        else if (*p == '^') mark_at = static_cast<int>(text.size());
        else text += *p;
    }
    // Insert the text in two parts around each position so that the point and
    // the mark land exactly where the picture puts them.
    auto insert_range = [&](int a, int b) { if (b > a) insert_text(text.data() + a, b - a); };
    int first = point_at, second = mark_at;
    // first is the earlier of the two positions: for "a^b|c" mark_at 1 < point_at 2, so the mark
    // is first. With no '|' but a '^', the mark is first too.
    bool mark_first = mark_at >= 0 && (point_at < 0 || mark_at < point_at);
    if (mark_first) std::swap(first, second);
    int at = 0;
    if (first >= 0) { insert_range(0, first); at = first; }
    // The cursor after inserting up to the earlier marker, saved before more text goes in; with no
    // markers at all it is the buffer's start.
    int here_line = LineNum;
    Line* here_cline = CLine;
    int here_point = Point;
    if (second >= 0) { insert_range(at, second); at = second; }
    int there_line = LineNum;
    Line* there_cline = CLine;
    int there_point = Point;
    insert_range(at, static_cast<int>(text.size()));
    // Marks adjust with the text inserted after them; set them now.
    auto place = [&](Line* l, int p, int n, bool mark) {
        // Sets the point globals directly, restoring the cursor saved when that part of the text
        // was inserted.
        CLine = l; Point = p; LineNum = n;
        if (mark) push_mark();
    };
    if (mark_at >= 0) {
        if (mark_first) place(here_cline, here_point, here_line, true);
        else place(there_cline, there_point, there_line, true);
    }
    if (point_at >= 0) {
        if (mark_first) place(there_cline, there_point, there_line, false);
        else place(here_cline, here_point, here_line, false);
    } else {
        // A picture without '|' leaves the point at the start of the buffer.
        text_bob();
    }
    CBuf->flags &= ~BUFFER_MODIFIED;
}

// Counts visible lines from 1 and expects m->n to be that count plus nup, the hidden lines above.
// A mark on a hidden or freed line reports "line not in buffer".
std::string check_mark(const char* what, const Mark* m) {
    int n = 1;
    for (Line* l = CBuf->first_line; l; l = l->next, n++) {
        if (l != m->line) continue;
        if (m->point < 0 || m->point > l->len) return std::string(what) + ": point out of line";
        if (m->n != n + CBuf->nup) return std::string(what) + ": wrong line number " + std::to_string(m->n) + ", expected " + std::to_string(n + CBuf->nup);
        return "";
    }
    return std::string(what) + ": line not in buffer";
}

// Also counts the entries that live in the buffer's four-entry array; that count must equal the
// array's use count.
static std::string check_stack(const char* what, const Mark* stack, const Mark* array, int used) {
    int in_array = 0;
    for (const Mark* m = stack; m; m = m->next) {
        if (m >= array && m < array + 4) in_array++;
        std::string e = check_mark(what, m);
        if (!e.empty()) return e;
    }
    if (in_array != used) return std::string(what) + ": array use count wrong";
    return "";
}

std::string check_invariants() {
    if (!CBuf) return "no current buffer";
    if (!CBuf->first_line || !CBuf->last_line) return "buffer has no lines";
    // Lines made only of a newline may share this one byte, so it must never be written.
    if (Shared_Newline[0] != '\n') return "shared newline overwritten";
    if (CBuf->first_line->prev) return "first line has a predecessor";
    bool mini = CBuf == Mini_Buffer;
    int n = 0, cline_at = 0;
    Line* prev = nullptr;
    for (Line* l = CBuf->first_line; l; prev = l, l = l->next) {
        n++;
        if (l->prev != prev) return "broken prev link at line " + std::to_string(n);
        if (l->len < 0) return "negative len at line " + std::to_string(n);
        if (l->data == Shared_Newline) {
            if (l->len > 1) return "shared newline with len > 1 at line " + std::to_string(n);
        } else if (l->len > l->cap) {
            return "len beyond capacity at line " + std::to_string(n);
        } else if (line_tail(l) < 0 || line_tail(l) > l->len) {
            return "gap tail out of line at line " + std::to_string(n);
        }
        bool ends_nl = line_ends_in_newline(l);
        if (!mini) {
            if (l->next && !ends_nl) return "line " + std::to_string(n) + " lacks its newline";
            if (!l->next && ends_nl) return "last line ends in a newline";
            // Only the bytes before the last are searched: a newline belongs only at a line's end.
            if (memchr(line_text(l), '\n', static_cast<size_t>(l->len ? l->len - 1 : 0)))
                return "newline inside line " + std::to_string(n);
        }
        if (l == CLine) cline_at = n;
    }
    if (prev != CBuf->last_line) return "last_line is not the last line";
    if (n != Max_LineNum) return "Max_LineNum " + std::to_string(Max_LineNum) + " but " + std::to_string(n) + " lines";
    if (!cline_at) return "CLine not in buffer";
    if (cline_at != LineNum) return "LineNum " + std::to_string(LineNum) + " but CLine is line " + std::to_string(cline_at);
    if (Point < 0 || Point > CLine->len) return "Point out of line";
    std::string e = check_stack("mark", CBuf->marks, CBuf->mark_array, CBuf->mark_array_used);
    if (e.empty()) e = check_stack("spot", CBuf->spots, CBuf->spot_array, CBuf->spot_array_used);
    for (const Mark* m = CBuf->user_marks; e.empty() && m; m = m->next) e = check_mark("user mark", m);
    if (e.empty() && Text_Hooks.check_windows) e = Text_Hooks.check_windows();
    if (!e.empty()) return e;

    Line_Alloc_Stats s = line_alloc_stats();
    if (s.free_count != s.free_bits) return "allocator free count " + std::to_string(s.free_count) + " but " + std::to_string(s.free_bits) + " free slots";
    // Lines are counted over every buffer of the ring, because the allocator serves them all.
    long lines = 0;
    Buffer* b = CBuf;
    do {
        if (b->narrow) return ""; // hidden lines are not linked: skip the count
        for (Line* l = b->first_line; l; l = l->next) lines++;
        b = b->next;
    } while (b != CBuf);
    // Each allocator group holds 32 line slots: 2 groups with 5 free slots mean 59 lines must be
    // linked across all buffers.
    if (lines != static_cast<long>(s.groups) * 32 - s.free_count)
        return "allocator holds " + std::to_string(s.groups * 32 - s.free_count) + " lines, buffers " + std::to_string(lines);
    return "";
}

} // namespace mox
