// platform/posix/keyboard_posix.cpp -- keys from the terminal. Raw mode
// passes every control key (no flow control, no terminal signals); a reader
// thread takes what the terminal sends as soon as it comes, so the abort
// character raises the user break at once even while the editor is busy; the
// editing thread decodes the bytes into PC key bytes when it waits for input.
#include "platform/keyboard.h"

#include "platform/messages.h"
#include "platform/posix/terminal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace mox {

using Clock = std::chrono::steady_clock;

constexpr auto ESCAPE_WAIT = std::chrono::milliseconds(25); // a lone ESC is the ESC key after this
constexpr int READER_POLL_MS = 50;                          // the reader looks at its stop flag this often

// Mouse button-event tracking with SGR reports, and bracketed paste.
static const char Modes_On[] = "\x1b[?1002h\x1b[?1006h\x1b[?2004h";
static const char Modes_Off[] = "\x1b[?2004l\x1b[?1006l\x1b[?1002l";

// ---- state ---------------------------------------------------------------------

// Never destroyed: the exit may come from a signal handler that interrupted
// a wait on them.
static std::thread& reader = *new std::thread;  // reads the terminal while the keyboard is open
static std::atomic<bool> reader_stop{false};
static std::mutex& raw_lock = *new std::mutex;  // guards raw and last_byte
static std::condition_variable& raw_ready = *new std::condition_variable;
static std::string raw;                  // bytes read and not yet decoded
static Clock::time_point last_byte;      // when the last bytes arrived
static KeyDecoder decoder;               // editing thread only
static bool keyboard_open = false;
static bool terminfo_loaded = false;
static struct termios saved_modes;       // the modes before raw mode
static bool modes_changed = false;

// ---- the reader thread ---------------------------------------------------------

static void reader_loop() {
    // Signals go to the editing thread: their handlers end or stop the
    // program, which waits for this thread.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    char buf[4096];
    while (!reader_stop) {
        struct pollfd p = {Tty_Fd, POLLIN, 0};
        int r = poll(&p, 1, READER_POLL_MS);
        if (r <= 0) continue;
        ssize_t n = read(Tty_Fd, buf, sizeof buf);
        if (n <= 0) { // the terminal is gone: the hangup signal ends the program
            usleep(READER_POLL_MS * 1000);
            continue;
        }
        for (ssize_t i = 0; i < n; i++) {
            if (static_cast<unsigned char>(buf[i]) == abort_char) {
                Keyboard_Quit = 1;
                Error_Code = 2;
            }
        }
        // The editing thread may be stopped by a signal handler while it
        // holds the lock (the fatal exit then closes the keyboard): never
        // wait for the lock without looking at the stop flag.
        while (!raw_lock.try_lock()) {
            if (reader_stop) return;
            std::this_thread::yield();
        }
        raw.append(buf, static_cast<size_t>(n));
        last_byte = Clock::now();
        raw_lock.unlock();
        raw_ready.notify_one();
    }
}

// ---- decoded input into the buffer ---------------------------------------------------

static void deliver(std::vector<Decoded>& out) {
    for (Decoded& d : out) {
        switch (d.kind) {
        case Decoded::KEYS:
            append_keys(d.bytes.data(), static_cast<int>(d.bytes.size()));
            break;
        case Decoded::PASTE:
            if (input_count() + 2 <= INPUT_BUFFER_MAX) {
                add_paste(d.bytes.data(), d.bytes.size());
                const char key[2] = {static_cast<char>(PASTE_KEY_0), static_cast<char>(PASTE_KEY_1)};
                append_keys(key, 2);
            }
            break;
        case Decoded::MOUSE:
            emit_mouse_event(d.x, d.y, d.type, d.button, d.mods);
            break;
        }
    }
    out.clear();
}

static int posix_wait(int ms) {
    if (!keyboard_open) return input_count() > 0;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::vector<Decoded> out;
    for (;;) {
        std::string got;
        Clock::time_point escape_deadline;
        {
            std::unique_lock<std::mutex> g(raw_lock);
            Clock::time_point wake = deadline;
            if (decoder_waiting(&decoder)) wake = std::min(wake, last_byte + ESCAPE_WAIT);
            if (raw.empty()) raw_ready.wait_until(g, wake, [] { return !raw.empty(); });
            got.swap(raw);
            escape_deadline = last_byte + ESCAPE_WAIT;
        }
        decoder.alt_char = ALT_CHAR;
        Clock::time_point now = Clock::now();
        if (!got.empty()) decoder_feed(&decoder, got.data(), got.size(), &out);
        else if (decoder_waiting(&decoder) && now >= escape_deadline) decoder_timeout(&decoder, &out);
        deliver(out);
        if (input_count() > 0) return 1;
        if (now >= deadline) return 0;
    }
}

// ---- opening and closing -------------------------------------------------------------

static void posix_open() {
    if (keyboard_open || Tty_Fd < 0) return;
    if (!terminfo_loaded) {
        decoder_load_terminfo(&decoder);
        terminfo_loaded = true;
    }
    struct termios saved {}, raw_modes {};
    if (tcgetattr(Tty_Fd, &saved) == 0) {
        raw_modes = saved;
        raw_modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT |
                                                    PARMRK | INPCK);
        raw_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw_modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw_modes.c_cflag |= CS8;
        raw_modes.c_cc[VMIN] = 1;
        raw_modes.c_cc[VTIME] = 0;
        tcsetattr(Tty_Fd, TCSADRAIN, &raw_modes);
        set_saved_modes(&saved, &raw_modes);
        saved_modes = saved;
        modes_changed = true;
    }
    term_write(Modes_On, sizeof Modes_On - 1);
    set_setup_text(RESTORE_KEYBOARD, Modes_On);
    set_restore_text(RESTORE_KEYBOARD, Modes_Off);
    reader_stop = false;
    reader = std::thread(reader_loop);
    keyboard_open = true;
}

static void posix_close() {
    if (!keyboard_open) return;
    reader_stop = true;
    if (reader.joinable()) reader.join();
    keyboard_open = false;
    term_write(Modes_Off, sizeof Modes_Off - 1);
    set_restore_text(RESTORE_KEYBOARD, nullptr);
    set_setup_text(RESTORE_KEYBOARD, nullptr);
    if (modes_changed) tcsetattr(Tty_Fd, TCSADRAIN, &saved_modes);
    modes_changed = false;
    set_saved_modes(nullptr, nullptr);
}

const KeyboardOps posix_keyboard = {
    .open = posix_open,
    .close = posix_close,
    .wait = posix_wait,
};

} // namespace mox
