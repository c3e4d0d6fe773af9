// platform/posix/terminal_signals.cpp -- the controlling terminal: opening it
// and its description, putting it back on every way out (crash signals
// included, with async-signal-safe calls only), size changes and job-control
// suspension.
#include "platform/posix/terminal.h"

#include "platform/console.h"
#include "platform/keyboard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

namespace mox {

// Stays -1 until open_terminal succeeds; term_write, restore_terminal_now, retake_terminal_now and
// suspend_to_shell all do nothing while it is negative.
int Tty_Fd = -1;
bool Have_Terminfo = false;
volatile int Term_Repaint = 0;

// ---- opening -------------------------------------------------------------------

bool open_terminal() {
    if (Tty_Fd >= 0) return true;
    // "/dev/tty" reaches the controlling terminal even when the standard streams are redirected;
    // O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    Tty_Fd = fd;
    // The result is not checked: a terminal without a description still counts as open, with
    // Have_Terminfo false.
    use_terminal_description(getenv("TERM"), fd);
    return true;
}

// A string capability without its padding ("$<5>": delays for old hardware
// terminals, which the terminal would otherwise show as text).
static std::map<std::string, std::string> Unpadded;

// Drops every "$<...>" delay, so "\E[H$<5>\E[J" becomes "\E[H\E[J"; a "$<" with no closing ">" is
// kept as plain text.
static std::string without_padding(const char* s) {
    std::string r;
    for (const char* p = s; *p; p++) {
        if (p[0] == '$' && p[1] == '<') {
            const char* e = strchr(p, '>');
            if (e) {
                p = e;
                continue;
            }
        }
        r += *p;
    }
    return r;
}

bool use_terminal_description(const char* term, int fd) {
    // Cached unpadded strings belong to the previous description, so they go before a new one is
    // read.
    Unpadded.clear();
    int err = 0;
    // Passing &err makes setupterm report failure instead of printing and exiting; a null or empty
    // TERM skips it.
    Have_Terminfo = term && *term && setupterm(term, fd, &err) == 0;
    return Have_Terminfo;
}

const char* term_string(const char* cap) {
    if (!Have_Terminfo) return nullptr;
    char* s = tigetstr(const_cast<char*>(cap));
    // tigetstr gives null when the capability is absent and (char*)-1 when the name is not a
    // string capability.
    if (!s || s == reinterpret_cast<char*>(-1)) return nullptr;
    // Only padded strings are copied into Unpadded, keyed by capability name; the returned pointer
    // stays valid until the next use_terminal_description.
    if (!strstr(s, "$<")) return s;
    auto it = Unpadded.find(cap);
    if (it == Unpadded.end()) it = Unpadded.emplace(cap, without_padding(s)).first;
    return it->second.c_str();
}

int term_number(const char* cap) {
    if (!Have_Terminfo) return -1;
    // tigetnum also gives -2 when the name is not a numeric capability.
    return tigetnum(const_cast<char*>(cap));
}

// tigetflag gives -1 for a name that is not boolean, hence the test for a positive value.
bool term_flag(const char* cap) { return Have_Terminfo && tigetflag(const_cast<char*>(cap)) > 0; }

std::string term_param(const char* cap, int a, int b) {
    const char* s = term_string(cap);
    if (!s) return {};
    // tparm takes nine parameters, the unused ones zero; the expansion can carry padding of its
    // own, so it is stripped again.
    const char* r = tparm(const_cast<char*>(s), a, b, 0, 0, 0, 0, 0, 0, 0);
    return r ? without_padding(r) : "";
}

void decoder_load_terminfo(KeyDecoder* d) {
    struct Cap {
        const char* name;
        int key;
    };
    static const Cap caps[] = {
        {"kcuu1", PC_UP},  {"kcud1", PC_DOWN}, {"kcub1", PC_LEFT}, {"kcuf1", PC_RIGHT},
        {"khome", PC_HOME}, {"kend", PC_END},  {"kpp", PC_PGUP},   {"knp", PC_PGDN},
        {"kich1", PC_INS}, {"kdch1", PC_DEL},  {"kcbt", PC_BACKTAB}, {"kf1", PC_F1},
        {"kf2", PC_F2},    {"kf3", PC_F3},     {"kf4", PC_F4},     {"kf5", PC_F5},
        {"kf6", PC_F6},    {"kf7", PC_F7},     {"kf8", PC_F8},     {"kf9", PC_F9},
        {"kf10", PC_F10},  {"kf11", PC_F11},   {"kf12", PC_F12},
    };
    // Clearing first means reloading after a change of terminal leaves no keys from the old
    // description.
    d->table.clear();
    for (const Cap& c : caps) decoder_add(d, term_string(c.name), c.key, 0);
}

void term_write(const char* s, size_t n) {
    while (n > 0 && Tty_Fd >= 0) {
        ssize_t w = write(Tty_Fd, s, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // EAGAIN is retried after a millisecond's pause; any other error drops the rest of the
            // text.
            if (errno == EAGAIN) {
                usleep(1000);
                continue;
            }
            return;
        }
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// ---- putting the terminal back -----------------------------------------------------

// Fixed storage: the crash path reads these from a signal handler.
struct TermText {
    char text[256];
    // set_text zeroes it before copying and sets it after, so a handler reading meanwhile writes
    // nothing rather than a half-copied text.
    std::atomic<int> len; // 0 while the text is being changed
};
static TermText restore_texts[RESTORE_PARTS];
static TermText setup_texts[RESTORE_PARTS];
static struct termios saved_modes, raw_modes;
static std::atomic<bool> modes_saved{false};

static void set_text(TermText* t, const char* s) {
    t->len = 0;
    size_t n = s ? strlen(s) : 0;
    // Longer texts are cut to 255 bytes.
    if (n >= sizeof t->text) n = sizeof t->text - 1;
    memcpy(t->text, s ? s : "", n);
    t->len = static_cast<int>(n);
}

void set_restore_text(RestorePart part, const char* s) { set_text(&restore_texts[part], s); }
void set_setup_text(RestorePart part, const char* s) { set_text(&setup_texts[part], s); }

void set_saved_modes(const void* saved, const void* raw) {
    if (!saved) {
        modes_saved = false;
        return;
    }
    memcpy(&saved_modes, saved, sizeof saved_modes);
    // raw is read only when saved is non-null.
    memcpy(&raw_modes, raw, sizeof raw_modes);
    modes_saved = true;
}

static void write_text(const TermText& t) {
    int n = t.len;
    if (n <= 0) return;
    // One write, no retry: this runs inside signal handlers.
    ssize_t w = write(Tty_Fd, t.text, static_cast<size_t>(n));
    (void)w;
}

void restore_terminal_now() {
    if (Tty_Fd < 0) return;
    // Parts are undone in reverse order and set up forward: with two parts, the console text is
    // written before the keyboard's.
    for (int p = RESTORE_PARTS - 1; p >= 0; p--) write_text(restore_texts[p]);
    // TCSADRAIN lets the texts just written reach the terminal before the modes change.
    if (modes_saved) tcsetattr(Tty_Fd, TCSADRAIN, &saved_modes);
}

void retake_terminal_now() {
    if (Tty_Fd < 0) return;
    if (modes_saved) tcsetattr(Tty_Fd, TCSADRAIN, &raw_modes);
    for (int p = 0; p < RESTORE_PARTS; p++) write_text(setup_texts[p]);
}

// ---- signals ------------------------------------------------------------------------

static volatile sig_atomic_t size_changed = 0;

static void on_winch(int) { size_changed = 1; }

int take_screen_size_change(int* cols, int* rows) {
    if (!size_changed) return 0;
    // Cleared before the size is read, so a change arriving during the read sets it again.
    size_changed = 0;
    console_ops->read_screen_size(cols, rows);
    return 1;
}

static void on_crash(int sig) {
    // The default action is re-raised, so the process still ends by the same signal after the
    // terminal is put back.
    restore_terminal_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

// A stop from outside (kill -TSTP): the terminal goes back before the stop
// and is taken again after it; the next flush repaints the screen.
static void on_tstp(int) {
    // The handler may interrupt any code, so errno is saved and put back at the end.
    int saved_errno = errno;
    restore_terminal_now();
    signal(SIGTSTP, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; unblocking it lets raise stop the process
    // here, and raise returns only after SIGCONT.
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
    raise(SIGTSTP);
    // resumed
    retake_terminal_now();
    // signal() left the default in place; the handler is installed again for the next stop.
    struct sigaction sa {};
    sa.sa_handler = on_tstp;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    Term_Repaint = 1;
    size_changed = 1;
    errno = saved_errno;
}

void install_terminal_signals() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_winch;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = on_tstp;
    sa.sa_flags = 0;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_crash;
    // SA_NODEFER keeps the re-raise in on_crash from staying blocked inside the handler.
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
}

int suspend_to_shell() {
    if (Tty_Fd < 0) return -1;
    restore_terminal_now();
    struct sigaction old {}, dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // With the default disposition the stop really stops instead of running on_tstp, which would
    // put the terminal back a second time.
    sigaction(SIGTSTP, &dfl, &old);
    // kill returns only once the job has been continued.
    kill(0, SIGTSTP); // the whole job stops, as the shell expects
    sigaction(SIGTSTP, &old, nullptr);
    retake_terminal_now();
    Term_Repaint = 1;
    size_changed = 1; // the size may have changed meanwhile; the display redraws
    return 0;
}

} // namespace mox
