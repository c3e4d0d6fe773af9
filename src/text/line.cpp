// text/line.cpp -- line records in groups of 32, and the creation, growth and
// release of lines.
#include "text/line.h"

#include "platform/messages.h"
#include "text/recovery.h"
#include "text/buffer.h"
#include "text/point.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mox {

unsigned char Shared_Newline[1] = {'\n'};

// ---- the allocator underneath ----------------------------------------------

long Text_Alloc_Calls = 0;
static long fail_at_call = 0; // Text_Alloc_Calls value whose call fails; 0 = none

void text_alloc_fail_at(int n) { fail_at_call = n > 0 ? Text_Alloc_Calls + n : 0; }

static bool injected_failure() {
    ++Text_Alloc_Calls;
    if (fail_at_call && Text_Alloc_Calls == fail_at_call) { fail_at_call = 0; return true; }
    return false;
}

void* text_alloc(size_t size) {
    if (injected_failure()) return nullptr;
    return malloc(size ? size : 1);
}

void* text_realloc(void* p, size_t size) {
    if (injected_failure()) return nullptr;
    return realloc(p, size ? size : 1);
}

void text_free(void* p) { free(p); }

// ---- line text ---------------------------------------------------------------
// Short line texts come from size classes of 8 bytes carved out of 1 MiB
// slabs, with a free list per class: a general allocator spends 16 to 24
// bytes of header and alignment on each of them, which for a file of short
// lines is a quarter of the text again. The line's `cap` says which class a
// text belongs to, so a text carries no header. Slabs are kept for reuse.
// Under AddressSanitizer every text is its own allocation, so that overruns
// are still caught.

#if defined(__SANITIZE_ADDRESS__)
constexpr int POOL_MAX = 0;
#else
constexpr int POOL_MAX = 248; // largest pooled capacity
#endif
constexpr size_t SLAB_SIZE = 1 << 20;

static void* Pool_Free[POOL_MAX / 8 + 1]; // free texts of each class, linked through their first bytes
static unsigned char* Slab_Next;          // unused part of the newest slab
static size_t Slab_Left;                  // bytes left there

static bool pooled(int cap) { return cap > 0 && cap <= POOL_MAX; }
static int pool_cap(int cap) { return (cap + 7) & ~7; }

static void* pool_take(int cap) {
    void*& head = Pool_Free[cap / 8];
    if (head) {
        void* p = head;
        memcpy(&head, p, sizeof head);
        return p;
    }
    if (Slab_Left < (size_t)cap) {
        // The tail of the old slab goes to the free lists of smaller classes.
        while (Slab_Left >= 8) {
            int c = (int)(Slab_Left > (size_t)POOL_MAX ? POOL_MAX : Slab_Left & ~(size_t)7);
            memcpy(Slab_Next, &Pool_Free[c / 8], sizeof(void*));
            Pool_Free[c / 8] = Slab_Next;
            Slab_Next += c;
            Slab_Left -= c;
        }
        auto* slab = static_cast<unsigned char*>(malloc(SLAB_SIZE));
        if (!slab) return nullptr;
        Slab_Next = slab;
        Slab_Left = SLAB_SIZE;
    }
    void* p = Slab_Next;
    Slab_Next += cap;
    Slab_Left -= cap;
    return p;
}

static void pool_give(void* p, int cap) {
    memcpy(p, &Pool_Free[cap / 8], sizeof(void*));
    Pool_Free[cap / 8] = p;
}

static_assert(GAP_MIN > POOL_MAX, "a pooled text never has a gap");
static_assert(GAP_HEADER >= (int)sizeof(int), "the header holds the tail count");

static bool gapped(int cap) { return cap >= GAP_MIN; }

static void set_tail(Line* l, int t) { memcpy(l->data - GAP_HEADER, &t, sizeof t); }

// Capacity actually given for a request of cap bytes (cap a multiple of 4).
static int line_text_cap(int cap) { return pooled(cap) ? pool_cap(cap) : cap; }

// A gapped array comes with its header, tail 0.
static unsigned char* line_text_alloc(int cap) {
    if (gapped(cap)) {
        auto* p = static_cast<unsigned char*>(text_alloc((size_t)cap + GAP_HEADER));
        if (!p) return nullptr;
        int t = 0;
        memcpy(p, &t, sizeof t);
        return p + GAP_HEADER;
    }
    if (!pooled(cap)) return static_cast<unsigned char*>(text_alloc((size_t)cap));
    if (injected_failure()) return nullptr;
    return static_cast<unsigned char*>(pool_take(cap));
}

static void line_text_free(unsigned char* p, int cap) {
    if (gapped(cap)) text_free(p - GAP_HEADER);
    else if (pooled(cap)) pool_give(p, cap);
    else text_free(p);
}

// ---- the gap ----------------------------------------------------------------

// Moves the gap of a gapped l so that it starts at byte `to`.
static void move_gap(Line* l, int to) {
    int t = line_tail(l);
    int gap = l->len - t;
    int room = l->cap - l->len;
    unsigned char* d = l->data;
    if (to < gap) memmove(d + to + room, d + to, (size_t)(gap - to));
    else if (to > gap) memmove(d + gap, d + gap + room, (size_t)(to - gap));
    else return;
    set_tail(l, l->len - to);
}

unsigned char* line_span(Line* l, int from, int to) {
    int t = line_tail(l);
    if (!t) return l->data;
    int gap = l->len - t;
    if (to <= gap) return l->data;
    if (from >= gap) return l->data + (l->cap - l->len);
    if (gap - from <= to - gap) {
        move_gap(l, from);
        return l->data + (l->cap - l->len);
    }
    move_gap(l, to);
    return l->data;
}

bool line_holds(const Line* l, const void* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(l->data) - (gapped(l->cap) ? GAP_HEADER : 0);
    auto hi = reinterpret_cast<uintptr_t>(l->data) + (size_t)(l->cap > l->len ? l->cap : l->len);
    return a >= lo && a < hi;
}

// Gives l an array of cap bytes (already a valid capacity) keeping its text;
// false when the memory cannot be had, l then unchanged.
static bool set_capacity(Line* l, int cap) {
    int old = l->cap;
    if (gapped(old) && gapped(cap)) {
        // A shrink would cut off the tail: close the gap first, so that a
        // failed shrink loses nothing.
        if (cap < old) move_gap(l, l->len);
        int t = line_tail(l);
        auto* p = static_cast<unsigned char*>(text_realloc(l->data - GAP_HEADER, (size_t)cap + GAP_HEADER));
        if (!p) return false;
        l->data = p + GAP_HEADER;
        l->cap = cap;
        if (t) memmove(l->data + cap - t, l->data + old - t, (size_t)t);
        return true;
    }
    if (!gapped(old) && !gapped(cap)) {
        unsigned char* d;
        if (!pooled(old) && !pooled(cap)) {
            d = static_cast<unsigned char*>(text_realloc(l->data, (size_t)cap));
        } else {
            d = line_text_alloc(cap);
            if (d) {
                memcpy(d, l->data, (size_t)(old < cap ? old : cap));
                line_text_free(l->data, old);
            }
        }
        if (!d) return false;
        l->data = d;
        l->cap = cap;
        return true;
    }
    // Into or out of the gapped layout: a fresh array with the text in front.
    unsigned char* d = line_text_alloc(cap);
    if (!d) return false;
    const unsigned char* text = line_text(l);
    memcpy(d, text, (size_t)(l->len < cap ? l->len : cap));
    line_text_free(l->data, old);
    l->data = d;
    l->cap = cap;
    return true;
}

// ---- line-record groups ----------------------------------------------------

constexpr int GROUP_SLOTS = 32;

struct Line_Group {
    Line_Group* next;        // next group of the circular list
    uint32_t free_mask;      // bit i set: slot i is free
    Line_Group* prev;        // previous group of the circle, so that releasing a group never walks it
    Line slots[GROUP_SLOTS];
};

static Line_Group* group_head = nullptr;  // most recently created group
static int bump_index = GROUP_SLOTS;      // next never-used slot of group_head
static int free_count = 0;                // free slots in all groups
static Line_Group* free_hint_group = nullptr; // most recently freed slot...
static int free_hint_slot = 0;                // ...and its index
static Line_Group* search_hint = nullptr;     // where the release search starts

Line* create_bunch_line() {
    if (free_hint_group) {
        Line_Group* g = free_hint_group;
        uint32_t bit = 1u << free_hint_slot;
        if (!(g->free_mask & bit)) exit_error("create group: internal error 1");
        g->free_mask &= ~bit;
        free_hint_group = nullptr;
        free_count--;
        return &g->slots[free_hint_slot];
    }
    if (bump_index < GROUP_SLOTS) {
        uint32_t bit = 1u << bump_index;
        if (!(group_head->free_mask & bit)) exit_error("free group: internal error 2");
        group_head->free_mask &= ~bit;
        free_count--;
        return &group_head->slots[bump_index++];
    }
    if (group_head && free_count) {
        Line_Group* g = group_head->next;
        for (;;) {
            if (g->free_mask) {
                int i = __builtin_ctz(g->free_mask);
                g->free_mask &= ~(1u << i);
                free_count--;
                return &g->slots[i];
            }
            if (g == group_head) break;
            g = g->next;
        }
    }
    auto* g = static_cast<Line_Group*>(text_alloc(sizeof(Line_Group)));
    if (!g) return nullptr;
    if (!group_head) {
        g->next = g->prev = g;
    } else {
        g->next = group_head->next;
        g->prev = group_head;
        group_head->next->prev = g;
        group_head->next = g;
    }
    group_head = g;
    g->free_mask = ~1u;
    bump_index = 1;
    free_count += GROUP_SLOTS - 1;
    return &g->slots[0];
}

static bool group_holds(const Line_Group* g, const Line* line) {
    auto p = reinterpret_cast<uintptr_t>(line);
    auto lo = reinterpret_cast<uintptr_t>(&g->slots[0]);
    auto hi = reinterpret_cast<uintptr_t>(&g->slots[GROUP_SLOTS]);
    return p >= lo && p < hi;
}

void destroy_bunch_line(Line* line) {
    Line_Group* start = search_hint ? search_hint : group_head;
    if (!start) exit_error("destroy_bunch_line: internal error 1");
    // Walk the circle from the hint. The search starts next time at the group
    // found, and a released group hands the hint to its predecessor: freeing
    // many lines in order, either way round, costs a step or two each.
    Line_Group* g = start;
    while (!group_holds(g, line)) {
        g = g->next;
        if (g == start) exit_error("destroy_bunch_line: internal error 1");
    }
    Line_Group* prev = g->prev;
    search_hint = g;
    int i = static_cast<int>(line - &g->slots[0]);
    uint32_t bit = 1u << i;
    if (g->free_mask & bit) exit_error("free group: internal error 2");
    g->free_mask |= bit;
    if (g->free_mask != ~0u) {
        free_count++;
        free_hint_group = g;
        free_hint_slot = i;
        return;
    }
    // The whole group is free: release it.
    if (prev == g) {
        prev = nullptr; // it was the only group
    } else {
        prev->next = g->next;
        g->next->prev = prev;
    }
    if (g == group_head) {
        group_head = prev;
        bump_index = GROUP_SLOTS;
    }
    text_free(g);
    free_count -= GROUP_SLOTS - 1;
    search_hint = prev;
    free_hint_group = nullptr;
}

Line_Alloc_Stats line_alloc_stats() {
    Line_Alloc_Stats s{0, free_count, 0, bump_index};
    if (!group_head) return s;
    Line_Group* g = group_head;
    do {
        s.groups++;
        s.free_bits += __builtin_popcount(g->free_mask);
        g = g->next;
    } while (g != group_head);
    // Never-used slots of the newest group are free in the mask but were
    // counted in free_count when the group was made; both figures agree.
    return s;
}

// ---- line operations -------------------------------------------------------

[[noreturn]] static void store_failure(const char* text) {
    Error_Message[0] = 0;
    error(text);
    jump_to_recovery_point();
}

Line* make_line(int size) {
    Line* l = create_bunch_line();
    unsigned char* data = nullptr;
    int cap = 0;
    if (l) {
        if (size == 1) {
            data = Shared_Newline;
        } else {
            cap = line_text_cap(round_capacity(size));
            data = line_text_alloc(cap);
            if (!data) { destroy_bunch_line(l); l = nullptr; }
        }
    }
    if (!l) {
        char buf[256];
        snprintf(buf, sizeof buf, "Malloc Error in make_line: requested size: %d.", size);
        store_failure(buf);
    }
    l->data = data;
    l->cap = cap;
    l->len = 0;
    return l;
}

// Gives l room for size bytes. A gapped array grows by a quarter at least, so
// that a run of insertions reallocates now and then rather than every time,
// and gives room back only when it falls under half used; shorter arrays
// keep exactly the requested size.
static void reserve(Line* l, int size) {
    int rounded = round_capacity(size); // the size the error reports
    int cap = line_text_cap(rounded);
    if (l->data == Shared_Newline) {
        unsigned char* d = line_text_alloc(cap);
        if (!d) {
            char buf[256];
            snprintf(buf, sizeof buf, "remake_line: realloc error!, size = %d", rounded);
            store_failure(buf);
        }
        d[0] = '\n';
        l->data = d;
        l->cap = cap;
        return;
    }
    if (gapped(l->cap) && gapped(cap)) {
        if (cap <= l->cap && cap >= l->cap / 2) return;
        long long grown = l->cap + (long long)l->cap / 4;
        if (cap > l->cap && grown > cap && grown <= INT_MAX - GAP_HEADER - 3 &&
            set_capacity(l, round_capacity((int)grown)))
            return;
    }
    if (cap == l->cap) return;
    if (!set_capacity(l, cap)) {
        if (cap < l->cap) return; // a shrink that failed leaves more room than needed
        char buf[256];
        snprintf(buf, sizeof buf, "remake_line: realloc error!, size = %d", rounded);
        store_failure(buf);
    }
}

void remake_line(int size) { reserve(CLine, size); }

void line_insert(Line* l, int at, const unsigned char* s, int n) {
    if (n <= 0) return;
    if (l->data == Shared_Newline || l->len + n > l->cap) reserve(l, l->len + n);
    unsigned char* d = l->data;
    if (gapped(l->cap)) move_gap(l, at);
    else memmove(d + at + n, d + at, (size_t)(l->len - at));
    memcpy(d + at, s, (size_t)n);
    l->len += n;
}

void line_erase(Line* l, int at, int n) {
    if (n <= 0) return;
    if (!gapped(l->cap)) {
        memmove(l->data + at, l->data + at + n, (size_t)(l->len - at - n));
        l->len -= n;
        return;
    }
    // With the gap inside [at, at + n] the bytes go without moving any other:
    // those before the gap leave its front, those after it its back.
    int gap = l->len - line_tail(l);
    if (gap < at) move_gap(l, at);
    else if (gap > at + n) move_gap(l, at + n);
    gap = l->len - line_tail(l);
    int t = line_tail(l) - (at + n - gap);
    l->len -= n;
    set_tail(l, t);
}

unsigned char* add_line_after(int size) {
    Line* l = make_line(size);
    if (!CLine) {
        l->next = l->prev = nullptr;
        CBuf->first_line = CBuf->last_line = l;
        LineNum = Max_LineNum = 1;
    } else {
        l->prev = CLine;
        l->next = CLine->next;
        if (CLine->next) CLine->next->prev = l;
        else CBuf->last_line = l;
        CLine->next = l;
        LineNum++;
        Max_LineNum++;
    }
    CLine = l;
    return l->data;
}

void free_line(Line* line) {
    if (line->data != Shared_Newline) line_text_free(line->data, line->cap);
    destroy_bunch_line(line);
}

int delete_line() {
    Line* l = CLine;
    if (!l->prev) return 1;
    l->prev->next = l->next;
    if (l->next) l->next->prev = l->prev;
    else CBuf->last_line = l->prev;
    CLine = l->prev;
    free_line(l);
    LineNum--;
    Max_LineNum--;
    return 0;
}

void compact_newline_line() {
    Line* l = CLine;
    if (!l || l->len != 1 || line_byte(l, 0) != '\n' || l->data == Shared_Newline) return;
    line_text_free(l->data, l->cap);
    l->data = Shared_Newline;
    l->cap = 0;
}

} // namespace mox
