// bench/region/region_bench.cpp -- what undo recording, regions and
// narrowing cost on a large buffer.
//
//   region_bench [FILE]     (default /tmp/bench-data/src-1m.txt)
//
// Reports, each with undo recording on and off where it applies:
//   - replacing every "count_" by "total_" in place (a delete and an insert
//     per match, as a search-and-replace script does);
//   - typing 1,000,000 characters (one ins each, a command boundary each);
//   - narrowing to the middle line and widening again (constant time);
//   - deleting the whole text as one region, then undoing the last group.
#include "main/startup.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"
#include "text/undo.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace mox;

static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static Buffer* load(const char* path, bool undo) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) { perror(path); return nullptr; }
    Buffer* b = make_buffer();
    select_buffer(b);
    read_fd_into_buffer(fd);
    close(fd);
    if (undo) CBuf->flags |= UNDO_ENABLED;
    free_undo(CBuf);
    return b;
}

static void drop(Buffer* b) {
    select_buffer(get_scratch_buffer());
    delete_buffer(b);
}

static void replace_all(const char* path, bool undo) {
    Buffer* b = load(path, undo);
    if (!b) return;
    double t0 = now();
    long n = 0;
    for (Line* l = CBuf->first_line; l; l = l->next) {
        CLine = l;
        for (int i = 0; i + 6 <= l->len; i++) {
            if (memcmp(line_span(l, i, i + 6) + i, "count_", 6) != 0) continue;
            Point = i;
            delete_in_line(6);
            insert_chunk(reinterpret_cast<const unsigned char*>("total_"), 6);
            mark_undo_boundary(CBuf);
            n++;
        }
    }
    printf("replace %ld matches, undo %-3s  %7.3f s\n", n, undo ? "on" : "off", now() - t0);
    drop(b);
}

static void typing(bool undo) {
    Buffer* b = make_buffer();
    select_buffer(b);
    if (undo) CBuf->flags |= UNDO_ENABLED;
    double t0 = now();
    for (int i = 0; i < 1000000; i++) {
        ins(i % 64 == 63 ? ' ' : 'a' + i % 26);
        if (i % 64 == 63) insert_text("\n", 1);
        mark_undo_boundary(CBuf);
    }
    printf("typing 1,000,000 characters, undo %-3s %7.3f s\n", undo ? "on" : "off", now() - t0);
    drop(b);
}

static void narrowing(const char* path) {
    Buffer* b = load(path, false);
    if (!b) return;
    int lines = Max_LineNum;
    goto_line(lines / 2);
    double t0 = now();
    const int rounds = 100000;
    for (int i = 0; i < rounds; i++) {
        push_mark();
        narrow();
        widen();
    }
    printf("narrow + widen on %d lines: %7.3f us each\n", lines, (now() - t0) / rounds * 1e6);
    drop(b);
}

static void region_kill(const char* path) {
    Buffer* b = load(path, true);
    if (!b) return;
    text_bob();
    push_mark();
    text_eob();
    double t0 = now();
    del_region();
    double t1 = now();
    undo();
    double t2 = now();
    printf("delete the whole buffer as a region, undo on: %7.3f s; undo of its last group: %7.3f s\n",
           t1 - t0, t2 - t1);
    drop(b);
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/tmp/bench-data/src-1m.txt";
    create_first_buffer();
    name_first_buffer();
    give_first_line();
    replace_all(path, false);
    replace_all(path, true);
    typing(false);
    typing(true);
    narrowing(path);
    region_kill(path);
    return 0;
}
