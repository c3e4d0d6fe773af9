// platform/key_decoder.h -- turns what a terminal sends into the PC key bytes
// the keymaps bind: cursor, editing and function keys with their Shift, Ctrl
// and Alt forms, Alt with a character, mouse reports and bracketed pastes.
// It knows nothing of the terminal itself: the caller feeds it bytes as they
// are read and tells it when an unfinished sequence has waited long enough.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace mox {

// ---- records --------------------------------------------------------------

// The keys that arrive as sequences, in the order of Pc_Keys.
enum PcKey : int {
    PC_UP, PC_DOWN, PC_LEFT, PC_RIGHT, PC_HOME, PC_END, PC_PGUP, PC_PGDN, PC_INS, PC_DEL,
    PC_F1, PC_F2, PC_F3, PC_F4, PC_F5, PC_F6, PC_F7, PC_F8, PC_F9, PC_F10, PC_F11, PC_F12,
    PC_BACKTAB, PC_COUNT
};

// Modifier bits of a key.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

// One thing decoded.
struct Decoded {
    enum Kind { KEYS, PASTE, MOUSE } kind;
    std::string bytes; // KEYS: the key's bytes; PASTE: the pasted text
    int x = 0, y = 0;  // MOUSE: column and row, from 1
    int type = 0;      // MOUSE: 'D' press, 'U' release, 0 drag, 'W' wheel step
    int button = 0;    // MOUSE: 1 left, 2 right, 3 middle, 4 wheel up, 5 wheel down
    int mods = 0;      // MOUSE: PC shift-state bits (2 Shift, 4 Ctrl, 8 Alt)
};

// A sequence the terminal's description names for a key.
struct KeySeq {
    std::string seq;
    int key;  // PcKey
    int mods; // MOD_* bits
};

struct KeyDecoder {
    std::vector<KeySeq> table;  // the terminal's own key strings, tried before the common forms
    int alt_char = 27;          // ALT_CHAR at the time of decoding
    std::string pending;        // an unfinished sequence (begins with ESC)
    bool in_paste = false;      // between the paste markers
    std::string paste;          // text of the paste so far
    int last_button = 0;        // button of the last old-style mouse press (its release does not say)
};

// ---- operations -----------------------------------------------------------

// The bytes of key with the given modifiers, as the PC keyboard gives them.
std::string pc_key_bytes(int key, int mods, int alt_char);
// The bytes of Alt with the character c (ALT_CHAR and the Alt table's
// character, or 0 and the scan code when alt_char is 0); empty when c has no
// Alt form.
std::string alt_char_bytes(int c, int alt_char);

void decoder_add(KeyDecoder* d, const char* seq, int key, int mods); // ignored unless it begins with ESC
void decoder_feed(KeyDecoder* d, const char* s, size_t n, std::vector<Decoded>* out);
// The rest of a sequence did not come in time: a lone ESC is the ESC key,
// ESC and one character are Alt with it, anything longer is dropped.
void decoder_timeout(KeyDecoder* d, std::vector<Decoded>* out);
inline bool decoder_waiting(const KeyDecoder* d) { return !d->pending.empty(); }

} // namespace mox
