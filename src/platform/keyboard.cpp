// platform/keyboard.cpp -- the input buffer every key passes through, the
// same on every platform: the 1021-byte limit, the input map, the META_CHAR
// and DEC_8BIT_HACK rules, push-back and appending, the polling of
// input_pending, and the queue of pasted texts. The bytes come from the
// KeyboardOps table in keyboard_ops.
#include "platform/keyboard.h"

#include "platform/messages.h"
#include "platform/console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace mox {

// ---- the keyboard without a terminal ---------------------------------------------

static void no_open() {}
static void no_close() {}
static int no_wait(int) { return input_count() > 0; }

// The batch modes, and a program without a terminal: read_key takes a line of
// standard input for a key; nothing else ever arrives.
const KeyboardOps stdin_keyboard = {
    .open = no_open,
    .close = no_close,
    .wait = no_wait,
};

static bool line_input() { return BATCH || keyboard_ops == &stdin_keyboard; }

// ---- globals ----------------------------------------------------------------

const KeyboardOps* keyboard_ops = &stdin_keyboard;
int abort_char = 7;
int ALT_CHAR = 27;
int META_CHAR = -1;
int DEC_8BIT_HACK = 0;
int NUMLOCK_IS_GOLD = 0;
int MOUSE_X = 0, MOUSE_Y = 0, MOUSE_BUTTON = 0, MOUSE_DELTA_TIME = 0, MOUSE_STATE = 0,
    MOUSE_EVENT_TYPE = 0;

// ---- the input buffer -----------------------------------------------------------

static unsigned char input_buffer[INPUT_BUFFER_SIZE]; // input_buffer[0] is read next
static int input_held = 0;                             // bytes held, 0..INPUT_BUFFER_MAX
static std::mutex input_lock;                          // guards input_buffer and input_held
static unsigned char input_map[256];                   // applied to a byte read_key waited for
static bool input_map_ready = false;
static std::deque<std::string> pastes;                 // texts of the paste keys in the buffer, in order

static void ensure_input_map() {
    if (input_map_ready) return;
    for (int i = 0; i < 256; i++) input_map[i] = static_cast<unsigned char>(i);
    input_map_ready = true;
}

int input_count() {
    std::lock_guard<std::mutex> g(input_lock);
    return input_held;
}

void push_back_keys(const char* s, int n) {
    if (n <= 0) return;
    std::lock_guard<std::mutex> g(input_lock);
    if (input_held + n > INPUT_BUFFER_MAX) return; // dropped whole
    memmove(input_buffer + n, input_buffer, static_cast<size_t>(input_held));
    memcpy(input_buffer, s, static_cast<size_t>(n));
    input_held += n;
}

void append_keys(const char* s, int n) {
    if (n <= 0) return;
    std::lock_guard<std::mutex> g(input_lock);
    if (input_held + n > INPUT_BUFFER_MAX) return; // dropped whole
    memcpy(input_buffer + input_held, s, static_cast<size_t>(n));
    input_held += n;
}

void ungetkey(int c) {
    char b = static_cast<char>(c);
    push_back_keys(&b, 1);
}

void map_input(int from, int to) {
    if (from < 0 || from > 255 || to < 0 || to > 255) return;
    ensure_input_map();
    input_map[from] = static_cast<unsigned char>(to);
}

void add_paste(const char* text, size_t n) {
    std::lock_guard<std::mutex> g(input_lock);
    pastes.emplace_back(text, n);
}

bool take_paste(std::string* out) {
    std::lock_guard<std::mutex> g(input_lock);
    if (pastes.empty()) return false;
    *out = std::move(pastes.front());
    pastes.pop_front();
    return true;
}

// ---- the mouse -------------------------------------------------------------------

void emit_mouse_event(int x, int y, int type, int button, int mods) {
    // A drag is reported only when the pointer moved to another cell.
    if (type == 0 && x == MOUSE_X && y == MOUSE_Y) return;
    static std::chrono::steady_clock::time_point last;
    auto now = std::chrono::steady_clock::now();
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
    MOUSE_DELTA_TIME = static_cast<int>(std::min(ms, 1000000LL));
    last = now;
    int v = button + ((type == 'D' || type == 'W') ? (mods & 15) * 16 : 0);
    MOUSE_X = x;
    MOUSE_Y = y;
    MOUSE_STATE = v;
    MOUSE_EVENT_TYPE = type;
    int letter;
    switch (button) {
    case 1: MOUSE_BUTTON = 1; letter = 'l'; break;
    case 2: MOUSE_BUTTON = 3; letter = 'r'; break;
    case 4: MOUSE_BUTTON = 4; letter = 'u'; break; // wheel up
    case 5: MOUSE_BUTTON = 5; letter = 'd'; break; // wheel down
    default: MOUSE_BUTTON = 2; letter = 'm'; break;
    }
    int m = v / 16;
    if ((m & 8) && button < 4) letter = 'm';
    if (m & 3) letter -= 32;
    else if (m & 4) letter -= 96;
    const char seq[4] = {27, 0, static_cast<char>(type), static_cast<char>(letter)};
    push_back_keys(seq, 4);
}

// ---- waiting -----------------------------------------------------------------

int input_pending(int tenths) {
    int n = input_count();
    if (n || line_input()) return n;
    if (tenths == 0) return keyboard_ops->wait(0) ? input_count() : 0;
    // One poll every 20 ms; the answer is the number of polls left, the one
    // in which input was found included.
    for (int left = tenths * 5; left > 0; left--)
        if (keyboard_ops->wait(20)) return left;
    return 0;
}

void (*Wait_Idle_Hook)() = nullptr;
void (*Screen_Size_Hook)(int cols, int rows) = nullptr;

// Waits as long as it takes for the first byte, in polls of 20 ms: between
// polls a change of the terminal's size is handed to the display, and every
// 30 seconds without input the idle hook runs.
static void wait_for_key() {
    for (;;) {
        for (int poll = 0; poll < 1500; poll++) {
            int cols, rows;
            if (Screen_Size_Hook && take_screen_size_change(&cols, &rows)) Screen_Size_Hook(cols, rows);
            if (keyboard_ops->wait(20)) return;
        }
        if (Wait_Idle_Hook) Wait_Idle_Hook();
    }
}

// Without a terminal a line of standard input stands for a key, its first character;
// the end of standard input is the abort character with a user break, so a
// script waiting for a key cannot hang.
static int batch_read_key() {
    int c = getchar();
    if (c == EOF) {
        Keyboard_Quit = 1;
        Error_Code = 2;
        return 7;
    }
    for (int d = c; d != '\n' && d != EOF;) d = getchar();
    return c;
}

// ---- reading -------------------------------------------------------------------

int read_key() {
    bool waited = false;
    if (input_count() == 0) {
        if (line_input()) return batch_read_key();
        wait_for_key();
        waited = true;
    }
    std::lock_guard<std::mutex> g(input_lock);
    if (input_held == 0) return 0; // emptied by a signal handler's discard; cannot happen otherwise
    int b = input_buffer[0];
    if (waited) {
        ensure_input_map();
        b = input_map[b];
    }
    if (!(b & 0x80) || (META_CHAR == -1 && (b >= 160 || DEC_8BIT_HACK == 0))) {
        input_held--;
        memmove(input_buffer, input_buffer + 1, static_cast<size_t>(input_held));
        return b;
    }
    // A top-bit byte becomes two: ESC or META_CHAR now, the byte without its
    // top bit (shifted by DEC_8BIT_HACK for a C1 control) on the next call.
    int c = b & 127;
    int first = META_CHAR;
    if (c < 32 && DEC_8BIT_HACK) {
        c += DEC_8BIT_HACK;
        first = 27;
    }
    input_buffer[0] = static_cast<unsigned char>(c);
    return first & 0xFF;
}

void discard_input() {
    int quit = Keyboard_Quit;
    Keyboard_Quit = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(input_lock);
            input_held = 0;
            pastes.clear();
        }
        if (line_input() || !keyboard_ops->wait(0)) break;
    }
    Keyboard_Quit = quit;
}

// ---- opening and closing ------------------------------------------------------------

void init_tty() {
    if (BATCH) return;
    keyboard_ops->open();
}

void release_tty() {
    if (BATCH) return;
    keyboard_ops->close();
}

} // namespace mox
