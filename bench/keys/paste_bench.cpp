// bench/keys/paste_bench.cpp -- what the key decoder costs on a bracketed
// paste of 64 KB to 4 MB, arriving in reads of 4096 bytes as the terminal
// reader hands them over, and on the same amount of typed keys and cursor-key
// sequences. The time per MB should not grow with the size of the paste.
//
//   paste_bench
#include "platform/key_decoder.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace mox;

static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Text with lines, tildes and escape sequences in it, as pasted source can hold.
static std::string paste_text(size_t n) {
    static const char piece[] = "for (i = 0; i < n; i++) { a[i] = ~b[i]; } \x1b[A\x1b[201 ~~\r\n";
    std::string s;
    while (s.size() < n) s += piece;
    s.resize(n);
    return s;
}

static double decode_in_reads(const std::string& stream, size_t* produced) {
    KeyDecoder d;
    std::vector<Decoded> out;
    double t0 = now();
    for (size_t i = 0; i < stream.size(); i += 4096) {
        size_t k = std::min<size_t>(4096, stream.size() - i);
        decoder_feed(&d, stream.data() + i, k, &out);
        if (out.size() > 100000) out.clear(); // the editor takes them out as they come
    }
    decoder_timeout(&d, &out);
    double t = now() - t0;
    *produced = out.size();
    return t;
}

int main() {
    printf("%-28s %10s %12s %10s\n", "input", "size", "seconds", "s per MB");
    for (size_t mb : {64u << 10, 256u << 10, 1u << 20, 4u << 20}) {
        std::string stream = "\x1b[200~" + paste_text(mb) + "\x1b[201~";
        size_t n = 0;
        double t = decode_in_reads(stream, &n);
        printf("%-28s %10zu %12.4f %10.4f\n", "bracketed paste", mb, t, t / (mb / 1048576.0));
    }
    for (size_t mb : {1u << 20, 4u << 20}) {
        std::string keys;
        while (keys.size() < mb) keys += "abc\x1b[A\x1b[1;5C\xc3\xa9";
        size_t n = 0;
        double t = decode_in_reads(keys, &n);
        printf("%-28s %10zu %12.4f %10.4f\n", "typed keys and sequences", keys.size(), t,
               t / (keys.size() / 1048576.0));
    }
    return 0;
}
