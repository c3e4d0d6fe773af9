// platform/key_decoder.cpp -- from terminal key sequences to PC key bytes.
//
// Every byte that does not begin a sequence is a key of its own (a UTF-8
// character is kept whole). ESC begins a sequence: the terminal's own key
// strings are tried first, then the forms terminals and multiplexers send
// whatever their description says: CSI and SS3 cursor keys, ESC [ n ~ editing
// and function keys, the xterm modifier forms ESC [ 1 ; m X and ESC [ n ; m ~,
// rxvt's $ ^ @ endings, the Linux console's ESC [ [ A..E, SGR and X10 mouse
// reports and the paste markers. ESC and one other character is Alt with it.
#include "platform/key_decoder.h"

#include <cstdint>
#include <cstring>

namespace mox {

// ---- the PC keys ------------------------------------------------------------------

// What the PC keyboard gives for a key: a prefix byte and a scan code for each
// modifier. The grey cursor and editing keys have the prefix 0xE0, the
// function keys 0; with Alt the prefix is always 0 (or ALT_CHAR).
struct PcKeyCodes {
    uint8_t prefix, plain, shift, ctrl, alt;
};

static constexpr PcKeyCodes Pc_Keys[PC_COUNT] = {
    {0xE0, 0x48, 0x48, 0x8D, 0x98}, // Up
    {0xE0, 0x50, 0x50, 0x91, 0xA0}, // Down
    {0xE0, 0x4B, 0x4B, 0x73, 0x9B}, // Left
    {0xE0, 0x4D, 0x4D, 0x74, 0x9D}, // Right
    {0xE0, 0x47, 0x47, 0x77, 0x97}, // Home
    {0xE0, 0x4F, 0x4F, 0x75, 0x9F}, // End
    {0xE0, 0x49, 0x49, 0x84, 0x99}, // Page Up
    {0xE0, 0x51, 0x51, 0x76, 0xA1}, // Page Down
    {0xE0, 0x52, 0x52, 0x92, 0xA2}, // Insert
    {0xE0, 0x53, 0x53, 0x93, 0xA3}, // Delete
    {0, 0x3B, 0x54, 0x5E, 0x68},    // F1
    {0, 0x3C, 0x55, 0x5F, 0x69},
    {0, 0x3D, 0x56, 0x60, 0x6A},
    {0, 0x3E, 0x57, 0x61, 0x6B},
    {0, 0x3F, 0x58, 0x62, 0x6C},
    {0, 0x40, 0x59, 0x63, 0x6D},
    {0, 0x41, 0x5A, 0x64, 0x6E},
    {0, 0x42, 0x5B, 0x65, 0x6F},
    {0, 0x43, 0x5C, 0x66, 0x70},
    {0, 0x44, 0x5D, 0x67, 0x71},    // F10
    {0, 0x85, 0x87, 0x89, 0x8B},    // F11
    {0, 0x86, 0x88, 0x8A, 0x8C},    // F12
    {0, 0x0F, 0x0F, 0x94, 0xA5},    // Shift-Tab (back tab)
};

// The character that follows ALT_CHAR for an Alt key, by scan code; 0 when
// the scan code itself follows.
static int alt_table(int scan) {
    static const char top_row[] = "!@#$%^&*()-=";
    static const char row_q[] = "QWERTYUIOP[]\r*";
    static const char row_a[] = "ASDFGHJKL;'`";
    static const char row_z[] = "ZXCVBNM<>/";
    if (scan >= 0x78 && scan <= 0x83) return top_row[scan - 0x78];
    if (scan >= 0x10 && scan <= 0x1D) return row_q[scan - 0x10];
    if (scan >= 0x1E && scan <= 0x29) return row_a[scan - 0x1E];
    if (scan >= 0x2C && scan <= 0x35) return row_z[scan - 0x2C];
    switch (scan) {
    case 0xA5: return 9;
    case 0x0E: return 15;
    case 0x0F: return '7';
    case 0x2A: return '*';
    case 0x2B: return '\\';
    default: return 0;
    }
}

static std::string two(int a, int b) {
    std::string s;
    s += static_cast<char>(a);
    s += static_cast<char>(b);
    return s;
}

static std::string alt_scan_bytes(int scan, bool alt_alone, int alt_char) {
    if (alt_char && alt_alone) {
        int c = alt_table(scan);
        return two(alt_char, c ? c : scan);
    }
    return two(0, scan);
}

std::string pc_key_bytes(int key, int mods, int alt_char) {
    const PcKeyCodes& k = Pc_Keys[key];
    if (mods & MOD_ALT) return alt_scan_bytes(k.alt, mods == MOD_ALT, alt_char);
    if (mods & MOD_CTRL) return two(k.prefix, k.ctrl);
    // The PC keyboard gives Shift with a cursor key no code of its own; here
    // it gets 0 and 0xB0 + the key (Up, Down, Left, Right, Home, End), so
    // that it can select.
    if (mods == MOD_SHIFT && key <= PC_END) return two(0, 0xB0 + key);
    if (mods & MOD_SHIFT) return two(k.prefix, k.shift);
    return two(k.prefix, k.plain);
}

// The scan code of the key that types c on a US keyboard, with Alt held.
static int alt_scan_of(int c) {
    static const char row_q[] = "qwertyuiop[]";
    static const char row_q_shift[] = "QWERTYUIOP{}";
    static const char row_a[] = "asdfghjkl;'`";
    static const char row_a_shift[] = "ASDFGHJKL:\"~";
    static const char row_z[] = "zxcvbnm,./";
    static const char row_z_shift[] = "ZXCVBNM<>?";
    static const char top[] = "1234567890-=";
    static const char top_shift[] = "!@#$%^&*()_+";
    struct Row {
        const char* plain;
        const char* shifted;
        int first_scan;
    };
    static const Row rows[] = {
        {row_q, row_q_shift, 0x10}, {row_a, row_a_shift, 0x1E}, {row_z, row_z_shift, 0x2C}, {top, top_shift, 0x78}};
    if (c <= 0 || c > 127) return 0;
    for (const Row& r : rows) {
        if (const char* p = strchr(r.plain, c)) return r.first_scan + static_cast<int>(p - r.plain);
        if (const char* p = strchr(r.shifted, c)) return r.first_scan + static_cast<int>(p - r.shifted);
    }
    switch (c) {
    case '\\': case '|': return 0x2B;
    case 9: return 0xA5;
    case 13: return 0x1C;
    case 8: case 127: return 0x0E;
    default: return 0;
    }
}

std::string alt_char_bytes(int c, int alt_char) {
    int scan = alt_scan_of(c);
    if (!scan) return {};
    return alt_scan_bytes(scan, true, alt_char);
}

// ---- output --------------------------------------------------------------------------

static void emit(std::vector<Decoded>* out, std::string bytes) {
    Decoded d{Decoded::KEYS, std::move(bytes)};
    out->push_back(std::move(d));
}

static void emit_key(KeyDecoder* d, std::vector<Decoded>* out, int key, int mods) {
    emit(out, pc_key_bytes(key, mods, d->alt_char));
}

static void emit_mouse(std::vector<Decoded>* out, int type, int button, int mods, int x, int y) {
    Decoded m{Decoded::MOUSE, {}};
    m.type = type;
    m.button = button;
    m.mods = mods;
    m.x = x;
    m.y = y;
    out->push_back(std::move(m));
}

// ---- the sequences -----------------------------------------------------------------------

void decoder_add(KeyDecoder* d, const char* seq, int key, int mods) {
    if (!seq || seq[0] != 27 || !seq[1]) return;
    d->table.push_back({seq, key, mods});
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8 as Alt).
static int xterm_mods(int m) {
    if (m < 2) return 0;
    m -= 1;
    return (m & 7) | ((m & 8) ? MOD_ALT : 0);
}

// The key of ESC [ n ~ (also ending in $ ^ @); -1 if none.
static int tilde_key(int n, int* mods) {
    switch (n) {
    case 1: case 7: return PC_HOME;
    case 2: return PC_INS;
    case 3: return PC_DEL;
    case 4: case 8: return PC_END;
    case 5: return PC_PGUP;
    case 6: return PC_PGDN;
    case 11: case 12: case 13: case 14: case 15: return PC_F1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return PC_F6 + n - 17;
    case 23: return PC_F11;
    case 24: return PC_F12;
    // rxvt and the Linux console: Shift-F3 .. Shift-F10 as F13 .. F20
    case 25: case 26: *mods |= MOD_SHIFT; return PC_F3 + n - 25;
    case 28: case 29: *mods |= MOD_SHIFT; return PC_F5 + n - 28;
    case 31: case 32: case 33: case 34: *mods |= MOD_SHIFT; return PC_F7 + n - 31;
    default: return -1;
    }
}

// The key of a final letter (ESC [ X, ESC O X and their modifier forms); -1 if none.
static int letter_key(int c) {
    switch (c) {
    case 'A': return PC_UP;
    case 'B': return PC_DOWN;
    case 'C': return PC_RIGHT;
    case 'D': return PC_LEFT;
    case 'H': return PC_HOME;
    case 'F': return PC_END;
    case 'P': return PC_F1;
    case 'Q': return PC_F2;
    case 'R': return PC_F3;
    case 'S': return PC_F4;
    case 'Z': return PC_BACKTAB;
    default: return -1;
    }
}

static bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Numbers of a parameter text "n;m..." (a missing one is 0).
static void parse_params(const std::string& p, size_t from, size_t to, int* v, int nv, int* count) {
    int k = 0;
    for (int i = 0; i < nv; i++) v[i] = 0;
    for (size_t i = from; i < to; i++) {
        char c = p[i];
        if (is_digit(c)) {
            if (k < nv && v[k] < 100000) v[k] = v[k] * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            k++;
        }
    }
    *count = k + 1;
}

// A complete SGR mouse report: ESC [ < b ; x ; y M (press, drag, wheel) or m (release).
static void sgr_mouse(KeyDecoder*, std::vector<Decoded>* out, const std::string& p) {
    int v[3], n;
    parse_params(p, 3, p.size() - 1, v, 3, &n);
    if (n != 3) return;
    int b = v[0];
    bool release = p.back() == 'm';
    int mods = ((b & 4) ? 2 : 0) | ((b & 16) ? 4 : 0) | ((b & 8) ? 8 : 0);
    int x = v[1], y = v[2];
    if (b & 64) {
        if (!release && (b & 3) < 2) emit_mouse(out, 'W', 4 + (b & 1), mods, x, y);
        return;
    }
    static const int button_of[4] = {1, 3, 2, 0}; // left, middle, right
    int button = button_of[b & 3];
    if (!button || (b & 128)) return;
    if (b & 32) emit_mouse(out, 0, button, 0, x, y);
    else emit_mouse(out, release ? 'U' : 'D', button, release ? 0 : mods, x, y);
}

// An old-style mouse report: ESC [ M and three bytes (button, column, row, each + 32).
static void x10_mouse(KeyDecoder* d, std::vector<Decoded>* out, const std::string& p) {
    int b = static_cast<unsigned char>(p[3]) - 32;
    int x = static_cast<unsigned char>(p[4]) - 32, y = static_cast<unsigned char>(p[5]) - 32;
    if (x < 1 || y < 1 || b < 0) return;
    int mods = ((b & 4) ? 2 : 0) | ((b & 16) ? 4 : 0) | ((b & 8) ? 8 : 0);
    if (b & 64) {
        if ((b & 3) < 2) emit_mouse(out, 'W', 4 + (b & 1), mods, x, y);
        return;
    }
    static const int button_of[4] = {1, 3, 2, 0};
    int button = button_of[b & 3];
    if (!button) {
        if (d->last_button) emit_mouse(out, 'U', d->last_button, 0, x, y);
        d->last_button = 0;
    } else if (b & 32) {
        emit_mouse(out, 0, button, 0, x, y);
    } else {
        d->last_button = button;
        emit_mouse(out, 'D', button, mods, x, y);
    }
}

// A complete control sequence ESC [ params final.
static void csi(KeyDecoder* d, std::vector<Decoded>* out, const std::string& p) {
    char final = p.back();
    if (p[2] == '<') {
        if (final == 'M' || final == 'm') sgr_mouse(d, out, p);
        return;
    }
    if (p[2] == '?' || p[2] == '>' || p[2] == '=') return; // a report, not a key
    int v[2], n;
    parse_params(p, 2, p.size() - 1, v, 2, &n);
    int mods = n >= 2 ? xterm_mods(v[1]) : 0;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (v[0] == 200 && final == '~') {
            d->in_paste = true;
            d->paste.clear();
            return;
        }
        if (final == '$') mods |= MOD_SHIFT;
        if (final == '^') mods |= MOD_CTRL;
        if (final == '@') mods |= MOD_CTRL | MOD_SHIFT;
        int key = tilde_key(v[0], &mods);
        if (key >= 0) emit_key(d, out, key, mods);
        return;
    }
    if (final >= 'a' && final <= 'd' && p.size() == 3) { // rxvt: Shift with an arrow
        static const int arrows[4] = {PC_UP, PC_DOWN, PC_RIGHT, PC_LEFT};
        emit_key(d, out, arrows[final - 'a'], MOD_SHIFT);
        return;
    }
    int key = letter_key(final);
    if (key >= 0) emit_key(d, out, key, mods);
}

// ESC O X: cursor and F1-F4 keys, their modifier forms ESC O m X, rxvt's Ctrl
// arrows ESC O a..d and the keypad. The keypad keys that the PC keyboard gives
// as ESC O and a letter keep their letter; xterm's keypad + - * / are renamed.
static void ss3(KeyDecoder* d, std::vector<Decoded>* out, const std::string& p) {
    char final = p.back();
    int mods = 0;
    if (p.size() > 3) {
        int m = 0;
        for (size_t i = 2; i + 1 < p.size(); i++) m = m * 10 + (p[i] - '0');
        mods = xterm_mods(m);
    }
    if (final >= 'a' && final <= 'd') {
        static const int arrows[4] = {PC_UP, PC_DOWN, PC_RIGHT, PC_LEFT};
        emit_key(d, out, arrows[final - 'a'], MOD_CTRL);
        return;
    }
    int key = letter_key(final);
    if (key >= 0 && final != 'Z') {
        emit_key(d, out, key, mods);
        return;
    }
    char to = final;
    switch (final) {
    case 'k': to = 'm'; break; // keypad +
    case 'm': to = 'S'; break; // keypad -
    case 'j': to = 'R'; break; // keypad *
    case 'o': to = 'Q'; break; // keypad /
    default: break;
    }
    std::string s = "\x1bO";
    s += to;
    emit(out, std::move(s));
}

enum Step { WAIT, DONE, AGAIN }; // AGAIN: the last byte was not taken, feed it again

static bool table_match(KeyDecoder* d, std::vector<Decoded>* out, bool* prefix) {
    *prefix = false;
    for (const KeySeq& k : d->table) {
        if (k.seq == d->pending) {
            emit_key(d, out, k.key, k.mods);
            return true;
        }
        if (k.seq.size() > d->pending.size() && k.seq.compare(0, d->pending.size(), d->pending) == 0) *prefix = true;
    }
    return false;
}

// ESC and the byte c as a key: Alt with c, else ESC and c on its own.
static Step alt_or_escape(KeyDecoder* d, std::vector<Decoded>* out, int c) {
    std::string a = alt_char_bytes(c, d->alt_char);
    d->pending.clear();
    if (!a.empty()) {
        emit(out, std::move(a));
        return DONE;
    }
    emit(out, "\x1b");
    return AGAIN;
}

constexpr size_t MAX_SEQUENCE = 64; // longer is garbage, dropped

// pending holds ESC and at least one more byte; the last is new.
static Step escape_step(KeyDecoder* d, std::vector<Decoded>* out) {
    std::string& p = d->pending;
    bool prefix;
    if (table_match(d, out, &prefix)) {
        p.clear();
        return DONE;
    }
    unsigned char c = static_cast<unsigned char>(p.back());
    if (p.size() == 2) {
        if (c == '[' || c == 'O' || prefix) return WAIT;
        if (c == 27) { // ESC ESC: the first is the ESC key
            emit(out, "\x1b");
            p.resize(1); // the second ESC begins anew
            return DONE;
        }
        p.pop_back();
        return alt_or_escape(d, out, c);
    }
    if (prefix && p.size() < MAX_SEQUENCE) return WAIT;
    if (p.size() >= MAX_SEQUENCE) {
        p.clear();
        return DONE;
    }
    bool control = c < 0x20 || c >= 0x7F;
    if (p[1] == 'O') {
        if (control) { // ESC O was Alt-O
            p.clear();
            emit(out, alt_char_bytes('O', d->alt_char));
            return AGAIN;
        }
        if (is_digit(c) && p.size() < 6) return WAIT;
        ss3(d, out, p);
        p.clear();
        return DONE;
    }
    // ESC [
    if (p.size() == 3 && control) { // ESC [ was Alt-[
        p.clear();
        emit(out, alt_char_bytes('[', d->alt_char));
        return AGAIN;
    }
    if (p[2] == 'M') { // old mouse report: three raw bytes follow
        if (p.size() < 6) return WAIT;
        x10_mouse(d, out, p);
        p.clear();
        return DONE;
    }
    if (p[2] == '[') { // Linux console F1-F5: ESC [ [ A..E
        if (p.size() == 3) return WAIT;
        if (c >= 'A' && c <= 'E') emit_key(d, out, PC_F1 + (c - 'A'), 0);
        p.clear();
        return control ? AGAIN : DONE;
    }
    if (control) { // a broken sequence: drop it and read the byte afresh
        p.clear();
        return AGAIN;
    }
    if ((c >= 0x30 && c <= 0x3F) || (c >= 0x20 && c <= 0x2F && c != '$')) return WAIT;
    csi(d, out, p);
    p.clear();
    return DONE;
}

// One byte of a paste; the end marker ends it.
static void paste_byte(KeyDecoder* d, std::vector<Decoded>* out, char b) {
    static const char end_marker[] = "\x1b[201~";
    constexpr size_t n = sizeof end_marker - 1;
    d->paste += b;
    if (b != '~' || d->paste.size() < n || d->paste.compare(d->paste.size() - n, n, end_marker) != 0) return;
    d->paste.resize(d->paste.size() - n);
    Decoded p{Decoded::PASTE, std::move(d->paste)};
    out->push_back(std::move(p));
    d->paste.clear();
    d->in_paste = false;
}

static int utf8_length(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 1;
}

void decoder_feed(KeyDecoder* d, const char* s, size_t n, std::vector<Decoded>* out) {
    size_t i = 0;
    while (i < n) {
        char b = s[i];
        unsigned char u = static_cast<unsigned char>(b);
        if (d->in_paste) {
            // Take the run up to the next '~' at once: only a '~' can end a paste.
            const void* t = memchr(s + i, '~', n - i);
            size_t end = t ? static_cast<size_t>(static_cast<const char*>(t) - s) : n;
            if (end > i) {
                d->paste.append(s + i, end - i);
                i = end;
                continue;
            }
            paste_byte(d, out, b);
            i++;
            continue;
        }
        if (d->pending.empty()) {
            if (u == 27 || utf8_length(u) > 1) d->pending = b;
            else if (u == 0) emit(out, two(0, 3)); // Ctrl-Space
            else emit(out, std::string(1, b));
            i++;
            continue;
        }
        if (d->pending[0] != 27) { // a UTF-8 character
            if ((u & 0xC0) != 0x80) {
                emit(out, std::move(d->pending));
                d->pending.clear();
                continue; // b afresh
            }
            d->pending += b;
            i++;
            if (static_cast<int>(d->pending.size()) == utf8_length(static_cast<unsigned char>(d->pending[0]))) {
                emit(out, std::move(d->pending));
                d->pending.clear();
            }
            continue;
        }
        d->pending += b;
        if (escape_step(d, out) != AGAIN) i++;
    }
}

void decoder_timeout(KeyDecoder* d, std::vector<Decoded>* out) {
    std::string& p = d->pending;
    if (p.empty()) return;
    if (p[0] != 27) {
        emit(out, std::move(p));
    } else if (p.size() == 1) {
        emit(out, "\x1b");
    } else if (p.size() == 2) {
        std::string a = alt_char_bytes(static_cast<unsigned char>(p[1]), d->alt_char);
        if (a.empty()) a = p;
        emit(out, std::move(a));
    }
    p.clear();
}

} // namespace mox
