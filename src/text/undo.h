// text/undo.h -- the undo ring of a buffer and the recording of changes. The
// change primitives call the record_* functions; recording happens only in
// buffers with undo enabled, and never while undo itself is reversing changes.
#pragma once

namespace mox {

struct Buffer;

// ---- records ---------------------------------------------------------------

// Record kinds (low byte of `type`) and the two marker bits.
enum : int {
    UNDO_EMPTY       = 0,
    UNDO_DELETION    = 1,      // text holds the deleted bytes
    UNDO_INSERTION   = 2,      // count bytes were inserted
    UNDO_NEWLINE     = 8,      // the line was split (a newline inserted)
    UNDO_FIRST       = 0x4000, // first change made while the buffer was unmodified
    UNDO_BOUNDARY    = 0x8000, // last record of a command
};

constexpr int UNDO_TEXT_SIZE = 8;     // bytes a deletion record holds
constexpr int UNDO_RING_SIZE = 2000;  // records of one buffer's ring
constexpr int UNDO_MERGE_LIMIT = 32;  // an insertion record grows while its count is at most this

struct Undo_Record {
    int type;                            // kind in the low byte, UNDO_FIRST, UNDO_BOUNDARY
    int line;                            // absolute line number of the change (LineNum + nup)
    int point;                           // byte offset of the change in that line
    unsigned char text[UNDO_TEXT_SIZE];  // deletion: the deleted bytes
    int count;                           // deletion: bytes in text (1..8); insertion: bytes inserted; split: 0
};

struct Undo_Ring {
    Undo_Record records[UNDO_RING_SIZE];
    Undo_Record* last;  // the newest record, the one new changes merge into
    Undo_Record* first; // the oldest record still held
};

// ---- globals ---------------------------------------------------------------

extern int undo_first_change; // set by update_marks: 1 when the buffer was still unmodified
extern int undo_suspended;    // non-zero while undo runs: nothing is recorded

// ---- operations ------------------------------------------------------------

void create_undo();                                   // gives CBuf a new, empty ring
void free_undo(Buffer* b);                            // frees b's ring (b->undo = null)
void record_insertion(int n);                         // n bytes inserted at Point (before Point advances)
void record_deletion(const unsigned char* bytes, int n); // n bytes deleted at Point
void record_newline();                                // CLine was split at Point
void mark_undo_boundary(Buffer* b);                   // closes the current group of b
int undo();                                           // the command: reverses the last group

} // namespace mox
