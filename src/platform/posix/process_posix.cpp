// platform/posix/process_posix.cpp -- starting and waiting for programs with
// posix_spawn, pipes to and from commands, and the time, random-number and
// process-id services.
#include "platform/process.h"

#include "platform/messages.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mox {

// ---- helpers --------------------------------------------------------------

// Signals the editor ignores or handles that a child must see as usual.
static const int Child_Default_Signals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP,
                                            SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGCHLD, SIGWINCH};

// Builds the spawn attributes every child gets: the listed signals go back to their default action
// and the signal mask is emptied. Without this, a signal the editor ignores or blocks would stay
// ignored or blocked in the child after exec.
static void child_attributes(posix_spawnattr_t* attr) {
    posix_spawnattr_init(attr);
    sigset_t def, mask;
    sigemptyset(&def);
    for (int s : Child_Default_Signals) sigaddset(&def, s);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(attr, &def);
    posix_spawnattr_setsigmask(attr, &mask);
    posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Waits for the child and turns its end into one number: the exit code, or 128 plus the signal
// number. For example, a child killed by signal 9 gives 137. Interrupted waits are retried. Any
// other waitpid failure, or a status that is neither, gives -1.
static int wait_status(int pid) {
    int st;
    while (waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(st)) return WEXITSTATUS(st);
    if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
    return -1;
}

// Start argv[0] (looked up in PATH) with the given file actions and wait.
static int spawn_and_wait(char* const argv[], posix_spawn_file_actions_t* fa, bool direct) {
    posix_spawnattr_t attr;
    child_attributes(&attr);
    pid_t pid;
    // posix_spawnp returns its error rather than setting errno, so e carries the reason for the
    // message below. A missing program is reported as a missing command when run directly and as a
    // missing shell otherwise.
    int e = posix_spawnp(&pid, argv[0], fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (e != 0) {
        if (e == ENOENT) error(direct ? "Command not found." : "Shell not found.");
        else if (e == ENOMEM || e == EAGAIN) error("Insufficient Memory.");
        else error("Unknown Error.");
        return -1;
    }
    return wait_status(pid);
}

static int open_target(const std::string& name) {
    // Each redirect target is truncated and then appended to. O_CLOEXEC keeps the editor's copy
    // out of the child; only the dup2 copies on 1 and 2 survive the exec.
    return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
}

// ---- running commands -----------------------------------------------------

static int run_direct(const ParsedCommand& pc) {
    // A value of 2 in missing_target means stderr; any other nonzero value means stdout.
    if (pc.missing_target) {
        error(pc.missing_target == 2 ? "Unable to redirect stderr!" : "Unable to redirect stdout!");
        return -1;
    }
    int out = -1, err = -1;
    for (const Redirection& r : pc.redirects) {
        int fd = open_target(r.target);
        if (fd < 0) {
            error(r.which == 2 ? "Unable to redirect stderr!" : "Unable to redirect stdout!");
            if (out >= 0) close(out);
            if (err >= 0 && err != out) close(err);
            return -1;
        }
        // which is a bit set, with 1 for stdout and 2 for stderr, so 3 sends both to one
        // descriptor. The out != err tests stop a descriptor shared by both from being closed
        // twice.
        if (r.which & 1) { if (out >= 0 && out != err) close(out); out = fd; }
        if (r.which & 2) { if (err >= 0 && err != out) close(err); err = fd; }
        if (!(r.which & 1) && !(r.which & 2)) close(fd);
    }
    if (pc.words.empty()) {
        error("Command not found.");
        if (out >= 0) close(out);
        if (err >= 0 && err != out) close(err);
        return -1;
    }
    // These pointers borrow from pc.words, so pc must outlive the spawn.
    std::vector<char*> argv;
    for (const std::string& w : pc.words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
    if (err >= 0) posix_spawn_file_actions_adddup2(&fa, err, 2);
    int status = spawn_and_wait(argv.data(), &fa, true);
    posix_spawn_file_actions_destroy(&fa);
    if (out >= 0) close(out);
    if (err >= 0 && err != out) close(err);
    return status;
}

int run_command(const char* cmd) {
    // A null command is treated as an empty one. A command parsed as direct runs without a shell.
    // Otherwise the whole text goes to /bin/sh -c with the editor's own standard streams.
    ParsedCommand pc = parse_command(cmd ? cmd : "");
    if (pc.direct) return run_direct(pc);
    char sh[] = "/bin/sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(pc.text.c_str()), nullptr};
    bool words = pc.text.find_first_not_of(" \t") != std::string::npos;
    if (!words) argv[1] = nullptr;   // no words: the shell runs interactively
    return spawn_and_wait(argv, nullptr, false);
}

int spawn_shell() {
    // Uses $SHELL when it is set and not empty, otherwise /bin/sh, and runs it with no arguments.
    const char* shell = getenv("SHELL");
    if (!shell || !*shell) shell = "/bin/sh";
    char* argv[] = {const_cast<char*>(shell), nullptr};
    return spawn_and_wait(argv, nullptr, false);
}

// ---- pipes ----------------------------------------------------------------

bool open_process(const char* cmd, char mode, Process* p) {
    p->pid = -1;
    p->fd = -1;
    // Writing to a command that has already ended must report an error.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    // Both ends are close-on-exec, so the child keeps only the end duplicated onto its stdin or
    // stdout. Mode 'r' reads the child's stdout; any other mode writes to its stdin.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    int ours = mode == 'r' ? fds[0] : fds[1];
    int theirs = mode == 'r' ? fds[1] : fds[0];
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, theirs, mode == 'r' ? 1 : 0);
    posix_spawnattr_t attr;
    child_attributes(&attr);
    char sh[] = "/bin/sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(cmd), nullptr};
    pid_t pid;
    int e = posix_spawn(&pid, sh, &fa, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // The parent must drop the child's end, or a reader would never see end of file after the
    // child exits.
    close(theirs);
    if (e != 0) { close(ours); return false; }
    p->pid = pid;
    p->fd = ours;
    return true;
}

int close_process(Process* p) {
    // The pipe is closed before waiting, so a child reading its stdin sees end of file and can
    // finish instead of blocking forever. A handle that was never opened, or is already closed,
    // returns -1.
    if (p->fd >= 0) close(p->fd);
    p->fd = -1;
    if (p->pid < 0) return -1;
    int status = wait_status(p->pid);
    p->pid = -1;
    return status;
}

// ---- small services -------------------------------------------------------

const char* sys_time() {
    // Returns a static buffer that the next call overwrites. The text is the ctime text without
    // its newline, at most 24 characters. If ctime_r fails, the result is an empty string.
    static char text[32];
    time_t now = time(nullptr);
    char buf[64];
    if (!ctime_r(&now, buf)) buf[0] = 0;
    size_t n = strcspn(buf, "\n");
    if (n > 24) n = 24;
    memcpy(text, buf, n);
    text[n] = 0;
    return text;
}

int sys_random(int seed, int n) {
    // A seed of 0 keeps the current sequence. The result lies in 0..n-1, so n = 6 gives 0 to 5; an
    // n below 1 always gives 0.
    if (seed == -1) srand((unsigned)getpid() & (unsigned)time(nullptr));
    else if (seed != 0) srand((unsigned)seed);
    if (n < 1) n = 1;
    return rand() % n;
}

int sys_getpid() { return (int)getpid(); }

// ---- this process ---------------------------------------------------------

std::string program_directory(const char* argv0) {
    char buf[PATH_MAX];
    // readlink does not add a terminator, so the length is taken from n. If the link cannot be
    // read, the path comes from argv0. The result keeps its trailing slash, so "/opt/x/bin/ed"
    // gives "/opt/x/bin/".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path;
    if (n > 0) {
        path.assign(buf, static_cast<size_t>(n));
    } else if (argv0 && realpath(argv0, buf)) {
        path = buf;
    } else {
        return "";
    }
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

int stdin_is_terminal() { return isatty(0); }

// After this call, reads from descriptor 0 take input from whatever stderr is open on.
void take_stdin_from_stderr() {
    close(0);
    dup2(2, 0);
}

} // namespace mox
