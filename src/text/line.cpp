// text/line.cpp -- line records in groups of 32, and the creation, growth and
// release of lines.
#include "text/line.h"

#include "platform/messages.h"
#include "text/recovery.h"
#include "text/buffer.h"
#include "text/point.h"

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

// Capacity actually given for a request of cap bytes (cap a multiple of 4).
static int line_text_cap(int cap) { return pooled(cap) ? pool_cap(cap) : cap; }

static unsigned char* line_text_alloc(int cap) {
    if (!pooled(cap)) return static_cast<unsigned char*>(text_alloc((size_t)cap));
    if (injected_failure()) return nullptr;
    return static_cast<unsigned char*>(pool_take(cap));
}

static void line_text_free(unsigned char* p, int cap) {
    if (pooled(cap)) pool_give(p, cap);
    else text_free(p);
}

// Like realloc: on failure the old text stays as it was.
static unsigned char* line_text_realloc(unsigned char* p, int old_cap, int cap) {
    if (!pooled(old_cap) && !pooled(cap))
        return static_cast<unsigned char*>(text_realloc(p, (size_t)cap));
    unsigned char* d = line_text_alloc(cap);
    if (!d) return nullptr;
    memcpy(d, p, (size_t)(old_cap < cap ? old_cap : cap));
    line_text_free(p, old_cap);
    return d;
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

void remake_line(int size) {
    int rounded = round_capacity(size); // the size the error reports
    int cap = line_text_cap(rounded);
    Line* l = CLine;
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
    if (cap == l->cap) return;
    unsigned char* d = line_text_realloc(l->data, l->cap, cap);
    if (!d) {
        if (cap < l->cap) return; // a shrink that failed leaves more room than needed
        char buf[256];
        snprintf(buf, sizeof buf, "remake_line: realloc error!, size = %d", rounded);
        store_failure(buf);
    }
    l->data = d;
    l->cap = cap;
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
    if (!l || l->len != 1 || l->data[0] != '\n' || l->data == Shared_Newline) return;
    line_text_free(l->data, l->cap);
    l->data = Shared_Newline;
    l->cap = 0;
}

} // namespace mox
