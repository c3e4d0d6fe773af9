// text/undo.cpp -- undo recording (not yet recording anything).
#include "text/undo.h"

#include "text/buffer.h"

namespace mox {

int undo_first_change = 0;
int undo_suspended = 0;

void create_undo() {}
void free_undo(Buffer* b) { b->undo = nullptr; }
void record_insertion(int) {}
void record_deletion(const unsigned char*, int) {}
void record_newline() {}
void mark_undo_boundary(Buffer*) {}

} // namespace mox
