// text/line.h -- lines of text and the allocator of line records.
//
// A line is a small record pointing at a separately allocated byte array that
// holds its text. Every line but the last of a buffer ends with one newline
// byte counted in `len` (the minibuffer during a read is the exception: there a
// newline is an ordinary byte). Line records come from groups of 32.
//
// A long text keeps a gap at the place of its last edit (see "the gap"
// below), so nothing outside the text store indexes `data` itself: readers
// take line_byte, line_span or line_text, and changes go through
// line_insert and line_erase.
#pragma once
#include <cstddef>
#include <cstring>

namespace mox {

// ---- records ---------------------------------------------------------------

struct Line {
    Line* next;          // following line; null for the buffer's last line
    Line* prev;          // preceding line; null for the buffer's first line
    unsigned char* data; // the text's array, not NUL-terminated; may be Shared_Newline; gapped when cap >= GAP_MIN
    int len;             // bytes of text, >= 0
    int cap;             // bytes of the array (a multiple of 4; of 8 when pooled); 0 for Shared_Newline
};

// The one read-only text made of a single newline byte, shared by every line
// whose requested size is exactly 1 (blank lines). Never written, never freed.
extern unsigned char Shared_Newline[1];

// ---- the allocator underneath ----------------------------------------------
// Every allocation of the text store (line groups and line arrays) goes through
// these two functions, so tests can make the n-th call fail.
void* text_alloc(size_t size);
void* text_realloc(void* p, size_t size);
void text_free(void* p);
// Makes the n-th text_alloc/text_realloc call from now fail (1 = the next one);
// 0 switches failure injection off.
void text_alloc_fail_at(int n);
extern long Text_Alloc_Calls; // number of text_alloc/text_realloc calls so far

// ---- line-record groups ----------------------------------------------------

Line* create_bunch_line();           // a record from a group; null when a new group cannot be had
void destroy_bunch_line(Line* line); // gives the record back to its group

// Allocator figures for tests and invariant checks.
struct Line_Alloc_Stats {
    int groups;     // number of groups
    int free_count; // free slots in all groups (as the allocator counts them)
    int free_bits;  // free slots counted from the groups' free masks
    int bump_index; // next never-used slot of the newest group, 1..32
};
Line_Alloc_Stats line_alloc_stats();

// ---- the gap ----------------------------------------------------------------
// A text whose array holds GAP_MIN bytes or more keeps its unused room as a
// gap at the place of its last edit: text bytes [0, gap) lie at the front of
// the array, the `tail` bytes [gap, len) at its very back, gap = len - tail.
// Edits move the gap to where they happen, so a run of edits along a long
// line moves only the bytes between one edit and the next, never the rest of
// the line. The tail count lives in a header just before `data`. Shorter
// texts keep their bytes at the front (tail 0) and no header. A text whose
// tail is 0 is contiguous at `data`, whatever its size.

constexpr int GAP_MIN = 4096;     // smallest array that keeps a gap
constexpr int GAP_HEADER = 8;     // bytes before data holding the tail count

inline int line_tail(const Line* l) {
    if (l->cap < GAP_MIN) return 0;
    int t;
    memcpy(&t, l->data - GAP_HEADER, sizeof t);
    return t;
}

// Byte i (0 <= i < len) of l, wherever the gap is; moves nothing.
inline unsigned char line_byte(const Line* l, int i) {
    int t = line_tail(l);
    return t && i >= l->len - t ? l->data[i + l->cap - l->len] : l->data[i];
}

// A pointer p such that p[i] is byte i of l for every from <= i < to
// (0 <= from <= to <= len). The gap, when it lies inside the range, moves to
// the nearer end of it, which costs the bytes between; the pointer holds
// until the next change of l or the next line_span of l.
unsigned char* line_span(Line* l, int from, int to);
inline unsigned char* line_text(Line* l) { return line_span(l, 0, l->len); } // the whole text
// The text from byte `from` to the end, and the one byte before it when
// there is one (pattern matching looks back at it).
inline unsigned char* line_span_from(Line* l, int from) { return line_span(l, from > 0 ? from - 1 : 0, l->len); }
// The last byte is a newline.
inline bool line_ends_in_newline(const Line* l) { return l->len > 0 && line_byte(l, l->len - 1) == '\n'; }

// Inserts n bytes of s (which must not lie in l's own array) at byte `at`,
// growing l as needed; an allocation failure reports and throws
// RecoveryJump with l unchanged.
void line_insert(Line* l, int at, const unsigned char* s, int n);
// Removes n bytes from byte `at`; never allocates.
void line_erase(Line* l, int at, int n);
// p points into l's array (its text, gap or header).
bool line_holds(const Line* l, const void* p);

// ---- line operations (on CLine unless a line is given) ---------------------

inline int round_capacity(int size) { return (size + 3) & ~3; }

Line* make_line(int size);   // new line with room for size bytes, len 0, links unset
void remake_line(int size);  // gives CLine room for size bytes, keeping its text (a gapped text may keep more)
unsigned char* add_line_after(int size); // new line after CLine (or the only line); it becomes CLine
void free_line(Line* line);  // frees the text (unless shared) and the record
int delete_line();           // unlinks and frees CLine; 1 (nothing done) when CLine is first
void compact_newline_line(); // a CLine made of one private newline goes back to Shared_Newline

} // namespace mox
