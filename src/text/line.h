// text/line.h -- lines of text and the allocator of line records.
//
// A line is a small record pointing at a separately allocated byte array that
// holds its text. Every line but the last of a buffer ends with one newline
// byte counted in `len` (the minibuffer during a read is the exception: there a
// newline is an ordinary byte). Line records come from groups of 32.
#pragma once
#include <cstddef>

namespace mox {

// ---- records ---------------------------------------------------------------

struct Line {
    Line* next;          // following line; null for the buffer's last line
    Line* prev;          // preceding line; null for the buffer's first line
    unsigned char* data; // the text, not NUL-terminated; may be Shared_Newline
    int len;             // bytes of text in data, >= 0
    int cap;             // bytes allocated for data (a multiple of 4; of 8 when pooled); 0 for Shared_Newline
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

// ---- line operations (on CLine unless a line is given) ---------------------

inline int round_capacity(int size) { return (size + 3) & ~3; }

Line* make_line(int size);   // new line with room for size bytes, len 0, links unset
void remake_line(int size);  // gives CLine room for size bytes, keeping its text
unsigned char* add_line_after(int size); // new line after CLine (or the only line); it becomes CLine
void free_line(Line* line);  // frees the text (unless shared) and the record
int delete_line();           // unlinks and frees CLine; 1 (nothing done) when CLine is first
void compact_newline_line(); // a CLine made of one private newline goes back to Shared_Newline

} // namespace mox
