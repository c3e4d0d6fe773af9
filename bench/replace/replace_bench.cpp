// bench/replace/replace_bench.cpp -- the hot path of the replace benchmark
// without the interpreter: reads FILE into a buffer, replaces every
// count_<digits> by total_<digits> with re_search and replace_match (undo
// recording on), and optionally writes the buffer to OUT.
//
//   replace_bench FILE [OUT]
//
// Prints "read ms", "replace ms matches" and "write ms" lines (CPU time).
#include "edit/search.h"
#include "file/file_read.h"
#include "file/file_write.h"
#include "platform/messages.h"
#include "main/startup.h"
#include "text/buffer.h"

#include <cstdio>
#include <ctime>

using namespace mox;

static double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: replace_bench FILE [OUT]\n");
        return 2;
    }
    BATCH = 2;
    create_first_buffer();
    name_first_buffer();
    give_first_line();
    double t0 = now_ms();
    if (read_file_into_buffer(argv[1]) < 0) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    text_bob();
    double t1 = now_ms();
    CBuf->flags |= UNDO_ENABLED;
    CASE_SEARCH = 1;
    long n = 0;
    while (re_search_keep_point("count_\\([0-9]+\\)", 1)) {
        replace_match("total_\\1", 0);
        n++;
    }
    double t2 = now_ms();
    printf("read %.1f\nreplace %.1f %ld\n", t1 - t0, t2 - t1, n);
    if (argc > 2) {
        double t3 = now_ms();
        text_bob();
        if (write_buffer_file(argv[2]) < 0) {
            fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        printf("write %.1f\n", now_ms() - t3);
    }
    return 0;
}
