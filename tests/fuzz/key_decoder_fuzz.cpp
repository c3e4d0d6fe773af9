// libFuzzer target: the terminal key decoder. Any bytes, cut into reads at
// places the input chooses, with timeouts between some reads. The output of
// the reads without timeouts must not depend on where they were cut.
#include "platform/key_decoder.cpp"

#include <cstdlib>

using namespace mox;

static std::string flatten(const std::vector<Decoded>& v) {
    std::string s;
    for (const Decoded& d : v) {
        s += static_cast<char>('0' + d.kind);
        s += d.bytes;
        s += std::to_string(d.x) + "," + std::to_string(d.y) + "," + std::to_string(d.type) + "," +
             std::to_string(d.button) + "," + std::to_string(d.mods) + ";";
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned seed = data[0];
    const char* s = reinterpret_cast<const char*>(data + 1);
    size_t n = size - 1;

    KeyDecoder whole, cut, timed;
    whole.alt_char = cut.alt_char = timed.alt_char = seed & 1 ? 27 : 0;
    decoder_add(&whole, "\x1b[11~", PC_F1, 0);
    decoder_add(&cut, "\x1b[11~", PC_F1, 0);
    std::vector<Decoded> a, b, c;
    decoder_feed(&whole, s, n, &a);
    size_t i = 0, step = 1 + (seed >> 1) % 7;
    while (i < n) {
        size_t k = std::min(step, n - i);
        decoder_feed(&cut, s + i, k, &b);
        decoder_feed(&timed, s + i, k, &c);
        if (s[i] & 0x40) decoder_timeout(&timed, &c);
        if (timed.pending.size() > 64 || cut.pending.size() > 64) abort();
        i += k;
        step = 1 + (step * 5 + static_cast<unsigned char>(s[i - 1])) % 11;
    }
    if (flatten(a) != flatten(b)) abort();
    decoder_timeout(&timed, &c);
    if (!timed.pending.empty()) abort();
    for (const Decoded& d : c)
        if (d.kind == Decoded::KEYS && d.bytes.empty()) abort();
    return 0;
}
