// platform/posix/files_posix.cpp -- the POSIX file system behind
// platform/files.h: directories and listings, status queries, extended
// attributes, and the safe writer that never leaves a half-written file.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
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
    std::string target; // the file the new contents replace (links resolved)
    std::string temp;   // the temporary beside the target; empty when in place
};

static std::vector<PendingWrite> Pending;   // at most a few at a time

// The file that sys_make_backup last gave a second name: its extra link is
// not counted when that file is rewritten right after.
static struct { dev_t dev; ino_t ino; bool set; } Backup_Link;

// The current directory listing of find_first_file/find_next_file.
static std::vector<std::string> Listing;    // full names, sorted
static size_t Listing_Next;                 // next entry to hand out

// ---- helpers --------------------------------------------------------------

static void copy_out(char* buf, const std::string& s) {
    size_t n = std::min(s.size(), (size_t)MAX_PATH_LEN);
    memcpy(buf, s.data(), n);
    buf[n] = 0;
}

// A directory name as mkdir, rmdir and change_default_dir take it: at most
// 255 characters, one trailing "/" removed unless the name is one character.
static std::string dir_arg(const char* dir) {
    std::string s(dir, strnlen(dir, MAX_PATH_LEN));
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

static std::string dir_part(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

// Create a new file beside `path` exclusively (never through a link), for
// writing. Its name goes to *temp.
static int create_temp_beside(const std::string& path, std::string* temp) {
    static unsigned counter;
    std::string dir = dir_part(path);
    for (int tries = 0; tries < 100; tries++) {
        unsigned r = (unsigned)getpid() * 2654435761u ^ (unsigned)time(nullptr) ^ (++counter * 40503u);
        char suffix[32];
        snprintf(suffix, sizeof suffix, "/.mox-save-%08x", r);
        std::string t = dir + suffix;
        int fd = open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) { *temp = t; return fd; }
        if (errno != EEXIST) return -1;
    }
    return -1;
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

// Sets on the open `fd` every attribute of a block made by
// read_extended_attributes (name, NUL, 4-byte length, value; repeated).
static void apply_xattr_block(int fd, const std::string& block) {
    size_t i = 0;
    while (i < block.size()) {
        size_t nl = block.find('\0', i);
        if (nl == std::string::npos || nl + 5 > block.size()) break;
        uint32_t len;
        memcpy(&len, block.data() + nl + 1, 4);
        if (nl + 5 + len > block.size()) break;
        fsetxattr(fd, block.c_str() + i, block.data() + nl + 5, len, 0);
        i = nl + 5 + len;
    }
}

// Copy the user.* extended attributes of the file `from` to the open `fd`.
static void copy_xattrs(const char* from, int fd) {
    apply_xattr_block(fd, read_extended_attributes(from));
}

static void sync_dir(const std::string& dir) {
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    fsync(d);
    close(d);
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

// ---- directories ----------------------------------------------------------

const char* get_cwd() {
    static char cwd[MAX_PATH_LEN + 1];
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) strcpy(buf, "/");
    std::string s = buf;
    if (s.empty() || s.back() != '/') s += '/';
    copy_out(cwd, s);
    return cwd;
}

int mkdir(const char* dir) { return ::mkdir(dir_arg(dir).c_str(), 0777) == 0 ? 1 : 0; }
int rmdir(const char* dir) { return ::rmdir(dir_arg(dir).c_str()) == 0 ? 1 : 0; }
int change_default_dir(const char* dir) { return chdir(dir_arg(dir).c_str()) == 0 ? 0 : -1; }

int find_first_file(char* buf) {
    Listing.clear();
    Listing_Next = 0;
    std::string name = expand_filename(buf);
    const char* file = extract_filename(name.c_str());
    std::string dir = name.substr(0, (size_t)(file - name.c_str()));
    std::string pattern = file;
    // A name without "*" matches every file it begins (the "*.*" of the old
    // systems matched names with or without an extension, as "*" does here).
    if (!strchr(file, '*')) pattern += '*';
    DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return 0;
    while (struct dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        if (fnmatch(pattern.c_str(), e->d_name, 0) != 0) continue;
        std::string full = dir + e->d_name;
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) full += '/';
        if (full.size() <= MAX_PATH_LEN) Listing.push_back(full);
    }
    closedir(d);
    std::sort(Listing.begin(), Listing.end());
    return find_next_file(buf);
}

int find_next_file(char* buf) {
    if (Listing_Next >= Listing.size()) return 0;
    copy_out(buf, Listing[Listing_Next++]);
    return 1;
}

// ---- file information -----------------------------------------------------

int sys_file_status(const char* path, int* perm) {
    struct stat st;
    if (stat(path, &st) != 0) {
        switch (errno) {
        case ENOENT: return FS_MISSING;
        case EACCES: case EPERM: return FS_DENIED;
        case ENOTDIR: return FS_NOTDIR;
        default: return FS_OTHER;
        }
    }
    if (perm) *perm = (int)(st.st_mode & 07777);
    return S_ISDIR(st.st_mode) ? FS_DIR : FS_FILE;
}

time_t file_mod_time(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_mtime : 0;
}

// The block: for each attribute its name, a NUL, a 4-byte length, the value.
std::string read_extended_attributes(const char* name) {
    std::string block;
    ssize_t n = listxattr(name, nullptr, 0);
    if (n <= 0) return block;
    std::vector<char> names((size_t)n);
    n = listxattr(name, names.data(), names.size());
    if (n <= 0) return block;
    for (ssize_t i = 0; i < n; i += (ssize_t)strlen(names.data() + i) + 1) {
        const char* an = names.data() + i;
        if (strncmp(an, "user.", 5) != 0) continue;
        ssize_t vl = getxattr(name, an, nullptr, 0);
        if (vl < 0) continue;
        std::vector<char> value((size_t)vl + 1);
        vl = getxattr(name, an, value.data(), (size_t)vl);
        if (vl < 0) continue;
        uint32_t len = (uint32_t)vl;
        block.append(an, strlen(an) + 1);
        block.append((const char*)&len, 4);
        block.append(value.data(), (size_t)vl);
    }
    return block;
}

void write_extended_attributes(const char* name, const std::string& block) {
    if (block.empty()) return;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    apply_xattr_block(fd, block);
    close(fd);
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
    // A file we may not write stays as it is, even where its directory
    // would let a new file take its name.
    if (regular && mode == OPEN_WRITE && access(target.c_str(), W_OK) != 0) return -1;

    PendingWrite pw{-1, -1, target, ""};
    nlink_t links = regular ? st.st_nlink : 1;
    if (regular && Backup_Link.set && Backup_Link.dev == st.st_dev && Backup_Link.ino == st.st_ino) links--;
    Backup_Link.set = false;

    std::string dir = dir_part(target);
    // In a sticky directory (such as /tmp) only the file's owner may rename
    // over it; anyone else rewrites it in place.
    struct stat ds;
    bool sticky_other = regular && stat(dir.c_str(), &ds) == 0 && (ds.st_mode & S_ISVTX) &&
                        st.st_uid != geteuid() && ds.st_uid != geteuid() && geteuid() != 0;
    bool in_place = regular && mode == OPEN_WRITE &&
                    (links > 1 || sticky_other || access(dir.c_str(), W_OK | X_OK) != 0);
    if (!in_place) {
        pw.fd = create_temp_beside(target, &pw.temp);
        if (pw.fd < 0 && regular && mode == OPEN_WRITE && (errno == EACCES || errno == EPERM)) in_place = true;
        else if (pw.fd < 0) return -1;
    }
    if (in_place) {
        // Other names (or an unwritable directory) see the new text only if
        // the file's own inode is rewritten: collect the text first.
        pw.target_fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (pw.target_fd < 0) return -1;
        pw.fd = memory_file();
        if (pw.fd < 0) { close(pw.target_fd); return -1; }
    } else {
        mode_t perm;
        struct stat ms;
        if (mode == OPEN_COPY && model && stat(model, &ms) == 0) {
            // A copy is never more open than the file it copies.
            perm = ms.st_mode & 0777;
        } else if (regular) {
            if (geteuid() == 0) fchown(pw.fd, st.st_uid, st.st_gid);
            else if (st.st_gid != getegid()) (void)!fchown(pw.fd, (uid_t)-1, st.st_gid);
            perm = st.st_mode & 07777;
            copy_xattrs(target.c_str(), pw.fd);
        } else {
            perm = 0666 & ~current_umask();
        }
        fchmod(pw.fd, perm);
    }
    Pending.push_back(pw);
    return pw.fd;
}

int sys_open(const char* name, int mode, const char* model) {
    switch (mode) {
    case OPEN_READ: return open(name, O_RDONLY | O_CLOEXEC);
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

static PendingWrite* find_pending(int h) {
    for (auto& p : Pending)
        if (p.fd == h) return &p;
    return nullptr;
}

static void forget_pending(int h) {
    Pending.erase(std::remove_if(Pending.begin(), Pending.end(),
                                 [h](const PendingWrite& p) { return p.fd == h; }),
                  Pending.end());
}

// Rewrite the target's own inode from the collected text: reserve the room
// first, so a full file system fails before the first byte changes.
static int commit_in_place(PendingWrite& pw) {
    off_t size = lseek(pw.fd, 0, SEEK_END);
    if (size < 0) return -1;
    if (size > 0 && posix_fallocate(pw.target_fd, 0, size) != 0) return -1;
    std::vector<char> buf(1 << 20);
    off_t at = 0;
    while (at < size) {
        ssize_t r = pread(pw.fd, buf.data(), buf.size(), at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        for (ssize_t done = 0; done < r;) {
            ssize_t w = pwrite(pw.target_fd, buf.data() + done, (size_t)(r - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return -1;
            done += w;
        }
        at += r;
    }
    if (ftruncate(pw.target_fd, size) != 0) return -1;
    return fsync(pw.target_fd);
}

int sys_close(int h) {
    PendingWrite* p = find_pending(h);
    if (!p) return close(h) == 0 ? 0 : -1;
    PendingWrite pw = *p;
    forget_pending(h);
    int status;
    if (pw.target_fd >= 0) {
        status = commit_in_place(pw);
        close(pw.fd);
        if (close(pw.target_fd) != 0) status = -1;
        return status;
    }
    status = fsync(pw.fd);
    if (close(pw.fd) != 0) status = -1;
    if (status == 0 && rename(pw.temp.c_str(), pw.target.c_str()) != 0) status = -1;
    if (status != 0) {
        int e = errno;
        unlink(pw.temp.c_str());
        errno = e;
        return -1;
    }
    sync_dir(dir_part(pw.target));
    return 0;
}

void sys_discard(int h) {
    PendingWrite* p = find_pending(h);
    if (!p) { close(h); return; }
    PendingWrite pw = *p;
    forget_pending(h);
    close(pw.fd);
    if (pw.target_fd >= 0) close(pw.target_fd);
    if (!pw.temp.empty()) unlink(pw.temp.c_str());
}

int sys_delete_file(const char* name) { return unlink(name) == 0 ? 0 : -1; }

int sys_same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
int sys_rename(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : -1; }
int sys_chmod(const char* name, int perm) { return chmod(name, (mode_t)perm) == 0 ? 0 : -1; }

// ---- backups --------------------------------------------------------------

// Copy the contents of `from` into the new file `to`, created exclusively
// with at most `perm`.
static int copy_to_new(const char* from, const char* to, mode_t perm) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) { close(in); return -1; }
    fchmod(out, perm);
    std::vector<char> buf(1 << 16);
    int status = 0;
    for (;;) {
        ssize_t r = read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) { status = -1; break; }
        if (r == 0) break;
        if (write_fully(out, buf.data(), (size_t)r) != 0) { status = -1; break; }
    }
    close(in);
    if (close(out) != 0) status = -1;
    if (status != 0) unlink(to);
    return status;
}

int sys_make_backup(const char* path, const char* backup) {
    struct stat ls, st;
    if (lstat(path, &ls) != 0 || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (S_ISREG(ls.st_mode) && ls.st_nlink == 1 && link(path, backup) == 0) {
        Backup_Link = {st.st_dev, st.st_ino, true};
        return 0;
    }
    return copy_to_new(path, backup, st.st_mode & 0777);
}

void sys_drop_backup(const char* backup) {
    Backup_Link.set = false;
    unlink(backup);
}

} // namespace mox
