// text/undo.cpp -- the undo ring: recording insertions, deletions and line
// splits as the change primitives make them, group boundaries, and the undo
// command that reverses the newest group.
#include "text/undo.h"

#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>

namespace mox {

int undo_first_change = 0;
int undo_suspended = 0;

// ---- the ring --------------------------------------------------------------

void create_undo() {
    auto* u = static_cast<Undo_Ring*>(calloc(1, sizeof(Undo_Ring)));
    if (!u) {
        error("Unable to malloc space for undo!");
        return;
    }
    u->last = u->first = u->records;
    CBuf->undo = u;
}

void free_undo(Buffer* b) {
    free(b->undo);
    b->undo = nullptr;
}

static Undo_Record* ring_next(Undo_Ring* u, Undo_Record* r) {
    return r == u->records + UNDO_RING_SIZE - 1 ? u->records : r + 1;
}

static Undo_Record* ring_prev(Undo_Ring* u, Undo_Record* r) {
    return r == u->records ? u->records + UNDO_RING_SIZE - 1 : r - 1;
}

// Starts a new record; when the ring is full the oldest record is given up.
static Undo_Record* advance(Undo_Ring* u) {
    u->last = ring_next(u, u->last);
    if (u->last == u->first) u->first = ring_next(u, u->first);
    u->last->type = UNDO_EMPTY;
    u->last->count = 0;
    return u->last;
}

static int kind(const Undo_Record* r) { return r->type & 0xFF; }

// The ring of CBuf when a change is to be recorded now, else null.
static Undo_Ring* recording_ring() {
    if (!(CBuf->flags & UNDO_ENABLED) || undo_suspended) return nullptr;
    return CBuf->undo;
}

// ---- recording -------------------------------------------------------------

void record_insertion(int n) {
    Undo_Ring* u = recording_ring();
    if (!u || n == 0) return;
    Undo_Record* r = u->last;
    int here = LineNum + CBuf->nup;
    if (kind(r) == UNDO_EMPTY) {
        r->count = n;
        r->point = Point;
    } else if (kind(r) == UNDO_INSERTION && r->line == here && r->point + r->count == Point &&
               r->count <= UNDO_MERGE_LIMIT) {
        // Typing goes on where the record ends: it grows, across command
        // boundaries too (a boundary bit already set stays set).
        r->count += n;
    } else {
        r = advance(u);
        r->point = Point;
        r->count = n;
    }
    r->type |= UNDO_INSERTION;
    if (undo_first_change) r->type |= UNDO_FIRST;
    r->line = here;
}

void record_deletion(const unsigned char* bytes, int n) {
    Undo_Ring* u = recording_ring();
    if (!u || n == 0) return;
    Undo_Record* r = u->last;
    int here = LineNum + CBuf->nup;
    // Repeated forward deletion at one place fills the same record.
    bool fits = kind(r) == UNDO_EMPTY ||
                (kind(r) == UNDO_DELETION && r->line == here && r->point == Point);
    if (!fits) r = advance(u);
    for (;;) {
        while (r->count < UNDO_TEXT_SIZE && n > 0) {
            r->text[r->count++] = *bytes++;
            n--;
        }
        r->type |= UNDO_DELETION;
        r->line = here;
        r->point = Point;
        if (undo_first_change) {
            r->type |= UNDO_FIRST;
            undo_first_change = 0;
        }
        if (n == 0) break;
        r = advance(u);
    }
}

void record_newline() {
    Undo_Ring* u = recording_ring();
    if (!u) return;
    Undo_Record* r = u->last;
    if (kind(r) != UNDO_EMPTY) r = advance(u);
    r->type = UNDO_NEWLINE | (undo_first_change ? UNDO_FIRST : 0);
    r->point = Point;
    r->count = 0;
    r->line = LineNum + CBuf->nup;
}

void mark_undo_boundary(Buffer* b) {
    if (!b || !(b->flags & UNDO_ENABLED) || !b->undo || undo_suspended) return;
    Undo_Record* r = b->undo->last;
    if (kind(r) != UNDO_EMPTY) r->type |= UNDO_BOUNDARY;
}

// ---- the command -----------------------------------------------------------

// Reverses one record at its place. The reversals are ordinary changes (marks
// move, the buffer becomes modified) that are not recorded.
static void reverse(const Undo_Record* r) {
    switch (kind(r)) {
    case UNDO_NEWLINE:
        // The point is right before the newline the split made; joining
        // directly (rather than through del) cannot be stopped by an error
        // that is still pending, which would leave the ring out of step.
        delete_newline();
        break;
    case UNDO_DELETION:
        insert_text(r->text, r->count);
        break;
    case UNDO_INSERTION:
        delete_in_line(r->count);
        break;
    }
}

int undo() {
    if (refuse_read_only(CBuf)) return 1;
    if (!(CBuf->flags & UNDO_ENABLED)) {
        error("Undo not enabled for this buffer.");
        return 0;
    }
    Undo_Ring* u = CBuf->undo;
    if (!u || kind(u->last) == UNDO_EMPTY) {
        error("No more undo information.");
        return 0;
    }
    // Cleared again however the loop ends (a recovery jump included), so
    // that recording cannot stay switched off.
    struct Suspend {
        Suspend() { undo_suspended = 1; }
        ~Suspend() { undo_suspended = 0; }
    } suspend;
    for (;;) {
        Undo_Record* r = u->last;
        int line = r->line;
        if (line <= CBuf->nup || line > CBuf->nup + Max_LineNum) {
            error("Next undo lies outside visible buffer.");
            break;
        }
        goto_line(line - CBuf->nup);
        Point = r->point <= CLine->len ? r->point : CLine->len;
        reverse(r);
        if (r->type & UNDO_FIRST) mark_buffer_modified(0);
        if (u->last == u->first) r->type = UNDO_EMPTY; // the history is used up
        else u->last = ring_prev(u, u->last);
        if (kind(u->last) == UNDO_EMPTY || (u->last->type & UNDO_BOUNDARY)) break;
    }
    message("Undo!");
    return 1;
}

} // namespace mox
