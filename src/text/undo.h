// text/undo.h -- recording changes for undo. The change primitives call these;
// recording happens only in buffers with undo enabled.
#pragma once

namespace mox {

struct Buffer;

extern int undo_first_change; // set by update_marks: 1 when the buffer was still unmodified
extern int undo_suspended;    // non-zero while undo runs: nothing is recorded

void create_undo();                                   // gives CBuf a new ring
void free_undo(Buffer* b);                            // frees b's ring (b->undo = null)
void record_insertion(int n);                         // n bytes inserted at Point (before Point advances)
void record_deletion(const unsigned char* bytes, int n); // n bytes deleted at Point
void record_newline();                                // CLine was split at Point
void mark_undo_boundary(Buffer* b);                   // closes the current group of b

} // namespace mox
