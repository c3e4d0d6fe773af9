// bench/file/file_bench.cpp -- the file layer's benchmark driver (run.sh runs
// it beside vim and cat).
//
//   file_bench read FILE            read FILE into a buffer through read_file
//   file_bench readwrite FILE OUT   read it, then write the buffer to OUT
//   file_bench peer PROGRAM ARGS... run a peer program (stdin /dev/null)
//
// Each prints "name wall_ms cpu_ms peak_kb" lines: wall time, processor time
// (user + system) and peak resident memory of this process (or of the peer).
// On a busy machine the processor time is the steadier figure.
#include "file/file_read.h"
#include "file/file_write.h"
#include "platform/messages.h"
#include "main/startup.h"
#include "text/buffer.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mox;

static double now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static double cpu_ms(const rusage& ru) {
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

static double self_cpu_ms() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return cpu_ms(ru);
}

static long peak_kb() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

static int peer(char** argv) {
    double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    int st;
    rusage ru;
    wait4(pid, &st, 0, &ru);
    printf("peer %.1f %.1f %ld\n", now_ms() - t0, cpu_ms(ru), ru.ru_maxrss);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 1;
}

int main(int argc, char** argv) {
    if (argc >= 3 && !strcmp(argv[1], "peer")) return peer(argv + 2);
    if (argc < 3) {
        fprintf(stderr, "usage: file_bench read FILE | readwrite FILE OUT | peer PROGRAM ARGS...\n");
        return 2;
    }
    BATCH = 2;   // no "%d lines read" messages
    create_first_buffer();
    name_first_buffer();
    give_first_line();

    double t0 = now_ms(), c0 = self_cpu_ms();
    if (read_file(argv[2]) != 1 || Error_Code) { fprintf(stderr, "read failed\n"); return 1; }
    printf("read %.1f %.1f %ld\n", now_ms() - t0, self_cpu_ms() - c0, peak_kb());
    if (!strcmp(argv[1], "readwrite") && argc >= 4) {
        double t2 = now_ms(), c2 = self_cpu_ms();
        if (write_buffer(argv[3]) != 1) { fprintf(stderr, "write failed\n"); return 1; }
        printf("write %.1f %.1f %ld\n", now_ms() - t2, self_cpu_ms() - c2, peak_kb());
    }
    fflush(stdout);
    _exit(0);   // the buffer is not freed line by line: that is not measured
}
