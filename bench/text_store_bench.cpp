// bench/text_store_bench.cpp -- builds a buffer from a file through
// insert_text and reports the time taken and the peak memory of the process.
//
//   bench_text_store [DATA_DIR]     (default /tmp/bench-data)
//
// Each file is read in 64 KB blocks, so the peak memory is the buffer's own
// (plus the process's small base), compared with the target of twice the
// text size plus 32 MB.
#include "main/startup.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

using namespace mox;

static long peak_rss_kb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

static double cpu_seconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

static int run(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) { perror(path.c_str()); return 1; }
    off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    Buffer* b = make_buffer();
    select_buffer(b);
    long rss0 = peak_rss_kb();
    double c0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    read_fd_into_buffer(fd);
    auto t1 = std::chrono::steady_clock::now();
    double cpu = cpu_seconds() - c0;
    close(fd);
    long rss1 = peak_rss_kb();
    double secs = std::chrono::duration<double>(t1 - t0).count();
    int lines = Max_LineNum;
    // Releasing the whole buffer frees every line record and array.
    select_buffer(find_buffer("*scratch*"));
    auto t2 = std::chrono::steady_clock::now();
    delete_buffer(b);
    auto t3 = std::chrono::steady_clock::now();
    double free_secs = std::chrono::duration<double>(t3 - t2).count();
    double mb = static_cast<double>(size) / 1e6;
    double target_mb = 2 * mb + 32;
    double used_mb = static_cast<double>(rss1) * 1024 / 1e6;
    printf("%-18s %6.1f MB %8d lines  build %6.3f s (cpu %6.3f s)  peak RSS %6.1f MB (growth %6.1f MB, "
           "target < %.1f MB)  delete %6.3f s\n",
           path.substr(path.rfind('/') + 1).c_str(), mb, lines, secs, cpu, used_mb,
           static_cast<double>(rss1 - rss0) * 1024 / 1e6, target_mb, free_secs);
    return 0;
}

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp/bench-data";
    std::string which = argc > 2 ? argv[2] : "";
    create_first_buffer();
    name_first_buffer();
    give_first_line();
    // One file per process, so each peak is the buffer's own.
    if (!which.empty()) return run(dir + "/" + which);
    int status = 0;
    for (const char* f : {"src-1m.txt", "longline-10m.txt"}) {
        std::string cmd = std::string("\"") + argv[0] + "\" \"" + dir + "\" " + f;
        status |= system(cmd.c_str());
    }
    return status != 0;
}
