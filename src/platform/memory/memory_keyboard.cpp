// platform/memory/memory_keyboard.cpp -- the key queue of the tests.
#include "platform/memory/memory_keyboard.h"

#include <cstring>
#include <deque>
#include <string>

namespace mox {

// A queued key: typed bytes, or a pasted text.
struct QueuedInput {
    std::string bytes;
    bool paste;
};

static std::deque<QueuedInput> queue;
static int waits = 0;

static void mk_open() {}
static void mk_close() {}

// Everything queued is handed over at once, each piece whole or (when the
// buffer is too full) dropped, as the terminal's reader does.
static int mk_wait(int) {
    waits++;
    while (!queue.empty()) {
        QueuedInput& q = queue.front();
        if (q.paste) {
            if (input_count() + 2 <= INPUT_BUFFER_MAX) {
                add_paste(q.bytes.data(), q.bytes.size());
                const char key[2] = {static_cast<char>(PASTE_KEY_0), static_cast<char>(PASTE_KEY_1)};
                append_keys(key, 2);
            }
        } else {
            append_keys(q.bytes.data(), static_cast<int>(q.bytes.size()));
        }
        queue.pop_front();
    }
    return input_count() > 0;
}

const KeyboardOps memory_keyboard = {
    .open = mk_open,
    .close = mk_close,
    .wait = mk_wait,
};

void memory_keyboard_init() {
    queue.clear();
    waits = 0;
    keyboard_ops = &memory_keyboard;
    discard_input();
}

void memory_keyboard_push(const char* s, int n) {
    if (n < 0) n = static_cast<int>(strlen(s));
    queue.push_back({std::string(s, static_cast<size_t>(n)), false});
}

void memory_keyboard_paste(const char* s, int n) {
    if (n < 0) n = static_cast<int>(strlen(s));
    queue.push_back({std::string(s, static_cast<size_t>(n)), true});
}

int memory_keyboard_queued() {
    int n = 0;
    for (const QueuedInput& q : queue) n += static_cast<int>(q.bytes.size());
    return n;
}

int memory_keyboard_waits() { return waits; }

} // namespace mox
