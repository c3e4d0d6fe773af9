// libFuzzer target: evaluates arbitrary text as Qwel, then byte-compiles the
// same text and loads the ".qwc" file back. Bad input must end in one of the
// interpreter's errors, never in a crash. Files, the shell and the
// environment are out of reach: only the harness's own two files in a private
// directory can be opened, and the intrinsics that write or run anything are
// replaced by ones that only take their arguments. A watchdog stops scripts
// that run too long the way a user break does, with an error no ERROR_BLOCK
// catches.
#include "qwel/qwel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <thread>

using namespace qwel;

static std::atomic<long> Deadline{0};   // steady-clock milliseconds, 0 = idle

static long now_ms() {
    using namespace std::chrono;
    return (long)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

static void watchdog() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        long d = Deadline.load();
        if (d && now_ms() > d) Error_Code = UNKNOWN_ERROR;
    }
}

static std::string Source_Path, Compiled_Path;   // the only files a load may open

static void quiet(const char*) {}
static int own_files_only(LoadContext* ctx) {
    if (ctx->type == STRING_SOURCE) return 10;
    if (ctx->name && (Source_Path == ctx->name || Compiled_Path == ctx->name)) return 10;
    return 9;
}
static int ignore_int(const char*) { return 0; }
static void ignore_two(const char*, int) {}
static void pop_one() {
    Object o;
    if (!pop_object(&o)) free_object(&o);
}

static void start() {
    init_qwel();
    Error_Hook = quiet;
    Trace_Hook = quiet;
    Open_Hook = own_files_only;
    char dir[] = "/tmp/qwel-fuzz.XXXXXX";
    if (!mkdtemp(dir)) abort();
    Source_Path = std::string(dir) + "/in.qw";
    Compiled_Path = Source_Path + "c";
    add_intrinsic(intrinsic<ignore_int>("system"));
    add_intrinsic(intrinsic<ignore_int>("evalfile"));
    add_intrinsic(intrinsic<ignore_two>("byte_compile_file"));
    add_intrinsic(intrinsic<pop_one>("putenv"));
    Error_Code = 0;
    std::thread(watchdog).detach();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (start(), true);
    (void)started;
    std::string text(reinterpret_cast<const char*>(data), size);
    Deadline = now_ms() + 200;
    eval(text.c_str());
    Deadline = 0;
    restart_interpreter(1);
    Error_Code = 0;
    // The byte-compile round trip of the same text.
    if (FILE* f = fopen(Source_Path.c_str(), "w")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        Deadline = now_ms() + 200;
        byte_compile_file(Source_Path.c_str(), size % 2);
        Error_Code = 0;
        evalfile(Compiled_Path.c_str());
        Deadline = 0;
        restart_interpreter(1);
        Error_Code = 0;
    }
    // Leave the stack empty for the next input.
    Object o;
    while (stack_depth()) {
        pop_object(&o);
        free_object(&o);
    }
    return 0;
}
