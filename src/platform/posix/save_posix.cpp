// platform/posix/save_posix.cpp -- the safe writer behind sys_open's write
// modes, backups, and the recovery copies of files rewritten in place.
//
// A file is normally replaced by a new file: a temporary beside it gets the
// new text, the file's owner, group, permission bits, extended attributes and
// access ACL (all set on the open temporary, never by name), is flushed to
// disk and renamed over the file. When that would change what the file is
// (other names, an owner or ACL a new file cannot get, a directory we may not
// write), the file's own inode is rewritten instead, from a complete copy of
// the new text, after the old text was saved as a recovery copy in the user's
// state directory; ending signals wait until that rewrite is over.
#include "platform/files.h"
#include "platform/posix/files_internal.h"
#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace mox {

// ---- records --------------------------------------------------------------

// A write in progress that replaces a file only when it is closed.
struct PendingWrite {
    int fd;             // the handle given out: the temporary file, or memory
    int target_fd;      // in-place rewrite: the file itself, open for writing; else -1
    int dir_fd;         // the target's directory, for the temporary and the rename; else -1
    std::string target; // the file the new contents replace (links resolved)
    std::string temp;   // the temporary's name inside dir_fd; empty when in place
};

static std::vector<PendingWrite> Pending;   // at most a few at a time

// The backup prepared by sys_make_backup, waiting for sys_keep_backup.
static struct {
    int dir_fd = -1;    // the backup's directory; -1: nothing prepared
    std::string temp;   // the new backup's temporary name in it
    std::string name;   // the backup's own name in it
    dev_t dev;          // the file backed up
    ino_t ino;
    bool linked;        // the temporary is a second name of that file, not a copy
} Backup;

// The access ACL lives in this attribute; a new file must get it too.
static const char ACL_ATTR[] = "system.posix_acl_access";

// ---- helpers --------------------------------------------------------------

static std::string base_part(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follow symbolic links from `name` to the file they lead to (which may not
// exist yet). False when the chain is too long or cannot be read.
static bool resolve_links(const char* name, std::string* out) {
    std::string p = name;
    for (int depth = 0; depth < 40; depth++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) { *out = p; return true; }
        std::vector<char> link((size_t)st.st_size + 256);
        ssize_t n = readlink(p.c_str(), link.data(), link.size() - 1);
        if (n < 0) return false;
        std::string t(link.data(), (size_t)n);
        if (t.empty()) return false;
        p = t[0] == '/' ? t : dir_part(p) + "/" + t;
    }
    errno = ELOOP;
    return false;
}

static mode_t current_umask() {
    mode_t m = umask(0);
    umask(m);
    return m;
}

static int open_dir(const std::string& dir) {
    return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

static int write_fully(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

// Copy everything readable from `in` (from its start) to `out`.
static int copy_contents(int in, int out) {
    std::vector<char> buf(1 << 16);
    off_t at = 0;
    for (;;) {
        ssize_t r = pread(in, buf.data(), buf.size(), at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) return 0;
        if (write_fully(out, buf.data(), (size_t)r) != 0) return -1;
        at += r;
    }
}

// A file that must receive every byte of a write before anything happens to
// the real file: memory when the system has it, else an unlinked temporary.
static int memory_file() {
    int fd = memfd_create("mox-save", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    char t[] = "/tmp/mox-save-XXXXXX";
    fd = mkostemp(t, O_CLOEXEC);
    if (fd >= 0) unlink(t);
    return fd;
}

static bool in_groups(gid_t g) {
    int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups((size_t)n);
    n = getgroups(n, groups.data());
    return n > 0 && std::find(groups.begin(), groups.begin() + n, g) != groups.begin() + n;
}

// ---- temporaries ----------------------------------------------------------

// Temporaries are named ".mox-save-HASH-PID-RANDOM": HASH of the name they
// will replace, PID of the writer. One whose writer is gone is stale.
static std::string temp_prefix(const std::string& base) {
    unsigned h = 2166136261u;
    for (unsigned char c : base) h = (h ^ c) * 16777619u;
    char prefix[32];
    snprintf(prefix, sizeof prefix, ".mox-save-%08x-", h);
    return prefix;
}

static std::string temp_name(const std::string& base) {
    static unsigned counter;
    unsigned r = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (++counter * 40503u);
    char rest[40];
    snprintf(rest, sizeof rest, "%d-%08x", (int)getpid(), r);
    return temp_prefix(base) + rest;
}

// Remove the temporaries of `base` in the directory that a writer left when
// it was killed before it could clean up.
static void sweep_stale(int dir_fd, const std::string& base) {
    int d = dup(dir_fd);
    if (d < 0) return;
    DIR* dir = fdopendir(d);
    if (!dir) { close(d); return; }
    std::string prefix = temp_prefix(base);
    std::vector<std::string> stale;
    while (struct dirent* e = readdir(dir)) {
        if (strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        int pid = atoi(e->d_name + prefix.size());
        if (pid <= 0 || pid == (int)getpid()) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;   // its writer still runs
        stale.push_back(e->d_name);
    }
    closedir(dir);
    for (const std::string& name : stale) unlinkat(dir_fd, name.c_str(), 0);
}

// Create a new file for writing in the directory, exclusively (never through
// a link); its name goes to *temp.
static int create_temp_in(int dir_fd, const std::string& base, std::string* temp) {
    for (int tries = 0; tries < 100; tries++) {
        std::string t = temp_name(base);
        int fd = openat(dir_fd, t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) { *temp = t; return fd; }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// ---- choosing how to write ------------------------------------------------

// True when the file must keep its inode: a new file in its place would lose
// another name, or could not be made there, or could not have its owner.
static bool must_rewrite_in_place(const std::string& target, const struct stat& st) {
    nlink_t links = st.st_nlink;
    if (Backup.linked && Backup.dir_fd >= 0 && Backup.dev == st.st_dev && Backup.ino == st.st_ino) links--;
    if (links > 1) return true;
    if (access(dir_part(target).c_str(), W_OK | X_OK) != 0) return true;
    if (geteuid() != 0) {
        if (st.st_uid != geteuid()) return true;
        if (st.st_gid != getegid() && !in_groups(st.st_gid)) return true;
    }
    return false;
}

// Give the open temporary what the file it replaces has: owner and group,
// permission bits, user attributes, access ACL. All on the handle, so that a
// name swapped meanwhile cannot redirect any of it. False when something the
// file has cannot be given (the file is then rewritten in place).
static bool dress_temp(int fd, const std::string& target, const struct stat& st) {
    int src = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (src < 0) return false;
    struct stat ss;
    if (fstat(src, &ss) != 0 || ss.st_dev != st.st_dev || ss.st_ino != st.st_ino) {
        close(src);
        return false;
    }
    std::string block = xattr_block_of(src);
    std::vector<char> acl;
    ssize_t n = fgetxattr(src, ACL_ATTR, nullptr, 0);
    if (n > 0) {
        acl.resize((size_t)n);
        n = fgetxattr(src, ACL_ATTR, acl.data(), acl.size());
        acl.resize(n > 0 ? (size_t)n : 0);
    }
    close(src);
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) &&
        fchown(fd, geteuid() == 0 ? st.st_uid : (uid_t)-1, st.st_gid) != 0)
        return false;
    if (fchmod(fd, st.st_mode & 07777) != 0) return false;
    apply_xattr_block(fd, block);
    if (!acl.empty() && fsetxattr(fd, ACL_ATTR, acl.data(), acl.size(), 0) != 0) return false;
    return true;
}

// The backup prepared as a second name of the file becomes a copy, because
// the file is going to be rewritten in place after all.
static bool backup_becomes_copy(const std::string& target) {
    int in = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    std::string temp;
    int out = create_temp_in(Backup.dir_fd, Backup.name, &temp);
    bool ok = out >= 0 && fchmod(out, st.st_mode & 0777) == 0 && copy_contents(in, out) == 0 &&
              fsync(out) == 0;
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    if (!ok) {
        if (out >= 0) unlinkat(Backup.dir_fd, temp.c_str(), 0);
        return false;
    }
    unlinkat(Backup.dir_fd, Backup.temp.c_str(), 0);
    Backup.temp = temp;
    Backup.linked = false;
    return true;
}

// ---- recovery copies ------------------------------------------------------

// `dir`, created private (0700, with its parents) when missing; "" unless
// it is a directory of ours.
static std::string private_dir(const std::string& dir) {
    for (size_t at = 1; at <= dir.size(); at++) {
        if (at < dir.size() && dir[at] != '/') continue;
        ::mkdir(dir.substr(0, at).c_str(), 0700);
    }
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return "";
    return dir;
}

// Where recovery copies go: $XDG_STATE_HOME/mox, or ~/.local/state/mox;
// without a usable home, a private folder of ours in the temporary
// directory. "" when there is none.
static std::string state_dir() {
    const char* xdg = getenv("XDG_STATE_HOME");
    const char* home = getenv("HOME");
    std::string dir;
    if (xdg && xdg[0] == '/') dir = private_dir(std::string(xdg) + "/mox");
    else if (home && home[0] == '/') dir = private_dir(std::string(home) + "/.local/state/mox");
    if (!dir.empty()) return dir;
    const char* tmp = getenv("TMPDIR");
    return private_dir(std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/mox-" + std::to_string(geteuid()));
}

// Save the old text of a file about to be rewritten in place as a private
// copy (0600) on disk: *name gets its path. A file we cannot read gets none
// (0, *name empty); -1 when the copy cannot be made.
static int make_recovery_copy(const std::string& target, std::string* name) {
    name->clear();
    int in = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return errno == EACCES ? 0 : -1;
    std::string dir = state_dir();
    if (dir.empty()) { close(in); return -1; }
    std::string path = dir + "/" + base_part(target).substr(0, 120) + ".XXXXXX";
    std::vector<char> tmpl(path.begin(), path.end());
    tmpl.push_back(0);
    int out = mkostemp(tmpl.data(), O_CLOEXEC);
    if (out < 0) { close(in); return -1; }
    int status = copy_contents(in, out) == 0 && fsync(out) == 0 ? 0 : -1;
    close(in);
    if (close(out) != 0) status = -1;
    if (status != 0) { unlink(tmpl.data()); return -1; }
    *name = tmpl.data();
    return 0;
}

// Rewrite the file `to` with the `size` bytes of `from`: reserve the room
// first, so a full file system fails before the first byte changes. *changed
// tells whether any byte of `to` was written.
static int rewrite_from(int from, int to, off_t size, bool* changed) {
    *changed = false;
    if (size > 0 && posix_fallocate(to, 0, size) != 0) return -1;
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    while (at < size) {
        ssize_t r = pread(from, buf.data(), buf.size(), at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        for (ssize_t done = 0; done < r;) {
            *changed = true;
            ssize_t w = pwrite(to, buf.data() + done, (size_t)(r - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return -1;
            done += w;
        }
        at += r;
    }
    *changed = true;
    if (ftruncate(to, size) != 0) return -1;
    return fsync(to);
}

// Rewrite the target's own inode from the collected text, with the old text
// kept on disk meanwhile. A rewrite that fails half way puts the old text
// back; if even that fails, the recovery copy stays for the user.
static int commit_in_place(PendingWrite& pw) {
    off_t size = lseek(pw.fd, 0, SEEK_END);
    if (size < 0) return -1;
    std::string recovery;
    if (make_recovery_copy(pw.target, &recovery) != 0) return -1;
    bool changed;
    int status = rewrite_from(pw.fd, pw.target_fd, size, &changed);
    int e = errno;
    if (status != 0 && changed && !recovery.empty()) {
        int old = open(recovery.c_str(), O_RDONLY | O_CLOEXEC);
        bool again;
        if (old >= 0 && rewrite_from(old, pw.target_fd, lseek(old, 0, SEEK_END), &again) == 0) changed = false;
        if (old >= 0) close(old);
    }
    if (!recovery.empty() && (status == 0 || !changed)) unlink(recovery.c_str());
    errno = e;
    return status;
}

// ---- file contents --------------------------------------------------------

// Start a safe write of `name`. See files.h for the modes.
static int open_safe(const char* name, int mode, const char* model) {
    // A write beyond the file-size limit must fail, not end the editor.
    static bool xfsz_ignored;
    if (!xfsz_ignored) { signal(SIGXFSZ, SIG_IGN); xfsz_ignored = true; }

    std::string target = name;
    if (mode == OPEN_WRITE && !resolve_links(name, &target)) return -1;
    struct stat st;
    bool exists = (mode == OPEN_WRITE ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) == 0;
    if (!exists && errno != ENOENT) return -1;
    if (exists && S_ISDIR(st.st_mode)) { errno = EISDIR; return -1; }
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        // A device or a pipe is written directly; there is nothing to keep.
        return open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    bool regular = exists && S_ISREG(st.st_mode);
    bool rewrite = regular && mode == OPEN_WRITE;
    // A file we may not write stays as it is, even where its directory
    // would let a new file take its name.
    if (rewrite && access(target.c_str(), W_OK) != 0) return -1;

    PendingWrite pw{-1, -1, -1, target, ""};
    bool in_place = rewrite && must_rewrite_in_place(target, st);
    if (!in_place) {
        pw.dir_fd = open_dir(dir_part(target));
        if (pw.dir_fd >= 0) {
            std::string base = base_part(target);
            sweep_stale(pw.dir_fd, base);
            pw.fd = create_temp_in(pw.dir_fd, base, &pw.temp);
        }
        bool dressed = false;
        if (pw.fd >= 0) {
            struct stat ms;
            if (mode == OPEN_COPY && model && stat(model, &ms) == 0) {
                // A copy is never more open than the file it copies.
                dressed = fchmod(pw.fd, ms.st_mode & 0777) == 0;
            } else if (regular) {
                dressed = dress_temp(pw.fd, target, st);
            } else {
                dressed = fchmod(pw.fd, 0666 & ~current_umask()) == 0;
            }
        }
        if (!dressed) {
            int e = errno;
            if (pw.fd >= 0) { close(pw.fd); unlinkat(pw.dir_fd, pw.temp.c_str(), 0); }
            if (pw.dir_fd >= 0) close(pw.dir_fd);
            pw = PendingWrite{-1, -1, -1, target, ""};
            if (!rewrite) { errno = e; return -1; }
            in_place = true;
        }
    }
    if (in_place) {
        // Other names (or an owner, ACL or directory a new file cannot have)
        // see the new text only if the file's own inode is rewritten:
        // collect the text first.
        pw.target_fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (pw.target_fd < 0) return -1;
        struct stat now;
        if (fstat(pw.target_fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino ||
            (Backup.linked && Backup.dir_fd >= 0 && Backup.dev == st.st_dev && Backup.ino == st.st_ino &&
             !backup_becomes_copy(target))) {
            close(pw.target_fd);
            return -1;
        }
        pw.fd = memory_file();
        if (pw.fd < 0) { close(pw.target_fd); return -1; }
    }
    begin_safe_write();
    Pending.push_back(pw);
    return pw.fd;
}

int sys_open(const char* name, int mode, const char* model) {
    switch (mode) {
    case OPEN_READ: return open(name, O_RDONLY | O_CLOEXEC);
    case OPEN_READ_REGULAR: {
        int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return -1;
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { close(fd); errno = EINVAL; return -1; }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    case OPEN_APPEND: return open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    case OPEN_WRITE: case OPEN_COPY: return open_safe(name, mode, model);
    default: return -1;
    }
}

int sys_read(int h, char* buf, int n) {
    for (;;) {
        ssize_t r = read(h, buf, (size_t)n);
        if (r < 0 && errno == EINTR) continue;
        return (int)r;
    }
}

int sys_write(int h, const char* buf, int n) {
    for (;;) {
        ssize_t w = write(h, buf, (size_t)n);
        if (w < 0 && errno == EINTR) continue;
        return (int)w;
    }
}

// Takes the pending write of handle h out of the list; false when h is a
// plain handle.
static bool take_pending(int h, PendingWrite* out) {
    auto it = std::find_if(Pending.begin(), Pending.end(), [h](const PendingWrite& p) { return p.fd == h; });
    if (it == Pending.end()) return false;
    *out = *it;
    Pending.erase(it);
    return true;
}

int sys_close(int h) {
    PendingWrite pw;
    if (!take_pending(h, &pw)) return close(h) == 0 ? 0 : -1;
    int status;
    if (pw.target_fd >= 0) {
        status = commit_in_place(pw);
        close(pw.fd);
        if (close(pw.target_fd) != 0) status = -1;
    } else {
        status = fsync(pw.fd);
        if (close(pw.fd) != 0) status = -1;
        std::string base = base_part(pw.target);
        if (status == 0 && renameat(pw.dir_fd, pw.temp.c_str(), pw.dir_fd, base.c_str()) != 0) status = -1;
        int e = errno;
        if (status != 0) unlinkat(pw.dir_fd, pw.temp.c_str(), 0);
        else fsync(pw.dir_fd);
        close(pw.dir_fd);
        errno = e;
    }
    end_safe_write();
    return status;
}

void sys_discard(int h) {
    PendingWrite pw;
    if (!take_pending(h, &pw)) { close(h); return; }
    close(pw.fd);
    if (pw.target_fd >= 0) close(pw.target_fd);
    if (pw.dir_fd >= 0) {
        unlinkat(pw.dir_fd, pw.temp.c_str(), 0);
        close(pw.dir_fd);
    }
    end_safe_write();
}

int sys_delete_file(const char* name) { return unlink(name) == 0 ? 0 : -1; }

int sys_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
int sys_rename(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : -1; }
int sys_chmod(const char* name, int perm) { return chmod(name, (mode_t)perm) == 0 ? 0 : -1; }

// ---- backups --------------------------------------------------------------

int sys_make_backup(const char* path, const char* backup) {
    sys_drop_backup();
    struct stat ls, st;
    std::string target;
    if (lstat(path, &ls) != 0 || stat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        !resolve_links(path, &target))
        return -1;
    std::string name = base_part(backup);
    int dir_fd = open_dir(dir_part(backup));
    if (dir_fd < 0) return -1;
    sweep_stale(dir_fd, name);
    std::string temp;
    bool linked = false;
    if (S_ISREG(ls.st_mode) && !must_rewrite_in_place(target, st)) {
        // The file will be replaced by a new one: its old inode is the backup.
        for (int tries = 0; tries < 100 && !linked; tries++) {
            temp = temp_name(name);
            if (linkat(AT_FDCWD, path, dir_fd, temp.c_str(), 0) == 0) linked = true;
            else if (errno != EEXIST) break;
        }
    }
    if (!linked) {
        int in = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int out = in >= 0 ? create_temp_in(dir_fd, name, &temp) : -1;
        bool ok = out >= 0 && fchmod(out, st.st_mode & 0777) == 0 && copy_contents(in, out) == 0 &&
                  fsync(out) == 0;
        if (in >= 0) close(in);
        if (out >= 0 && close(out) != 0) ok = false;
        if (!ok) {
            if (out >= 0) unlinkat(dir_fd, temp.c_str(), 0);
            close(dir_fd);
            return -1;
        }
    }
    Backup.dir_fd = dir_fd;
    Backup.temp = temp;
    Backup.name = name;
    Backup.dev = st.st_dev;
    Backup.ino = st.st_ino;
    Backup.linked = linked;
    begin_safe_write();
    return 0;
}

static void forget_backup() {
    close(Backup.dir_fd);
    Backup.dir_fd = -1;
    Backup.linked = false;
    end_safe_write();
}

int sys_keep_backup() {
    if (Backup.dir_fd < 0) return -1;
    int status = renameat(Backup.dir_fd, Backup.temp.c_str(), Backup.dir_fd, Backup.name.c_str()) == 0 ? 0 : -1;
    if (status != 0) unlinkat(Backup.dir_fd, Backup.temp.c_str(), 0);
    else fsync(Backup.dir_fd);
    forget_backup();
    return status;
}

void sys_drop_backup() {
    if (Backup.dir_fd < 0) return;
    unlinkat(Backup.dir_fd, Backup.temp.c_str(), 0);
    forget_backup();
}

} // namespace mox
