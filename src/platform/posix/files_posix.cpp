// platform/posix/files_posix.cpp -- the POSIX file system behind
// platform/files.h: directories and listings, status queries, stamps and
// extended attributes. The safe writer is save_posix.cpp.
#include "platform/files.h"
#include "platform/posix/files_internal.h"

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
// A longer name is refused (it would name another directory): "" fails.
static std::string dir_arg(const char* dir) {
    if (strnlen(dir, MAX_PATH_LEN + 1) > MAX_PATH_LEN) return "";
    std::string s(dir, strnlen(dir, MAX_PATH_LEN));
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string dir_part(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Sets on the open `fd` every attribute of a block made by
// read_extended_attributes (name, NUL, 4-byte length, value; repeated).
void apply_xattr_block(int fd, const std::string& block) {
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

// ---- directories ----------------------------------------------------------

std::string current_directory() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) strcpy(buf, "/");
    std::string s = buf;
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

const char* get_cwd() {
    static char cwd[MAX_PATH_LEN + 1];
    copy_out(cwd, current_directory());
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

static File_Stamp stamp_of(int status, const struct stat& st) {
    File_Stamp s{};
    s.known = 1;
    if (status != 0) return s;
    s.exists = 1;
    s.regular = S_ISREG(st.st_mode);
    s.mtime_sec = st.st_mtim.tv_sec;
    s.mtime_nsec = st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.ino = st.st_ino;
    s.dev = st.st_dev;
    return s;
}

File_Stamp sys_file_stamp(const char* path) {
    struct stat st;
    int status = stat(path, &st);
    return stamp_of(status, st);
}

File_Stamp sys_handle_stamp(int h) {
    struct stat st;
    int status = fstat(h, &st);
    return stamp_of(status, st);
}

int same_file_stamp(const File_Stamp& a, const File_Stamp& b) {
    return a.exists == b.exists && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec &&
           a.size == b.size && a.ino == b.ino && a.dev == b.dev;
}

// The block: for each attribute its name, a NUL, a 4-byte length, the value.
// `list` and `get` read the attributes of one file, by name or by handle.
template <class List, class Get>
static std::string xattr_block(List list, Get get) {
    std::string block;
    ssize_t n = list(nullptr, 0);
    if (n <= 0) return block;
    std::vector<char> names((size_t)n);
    n = list(names.data(), names.size());
    if (n <= 0) return block;
    for (ssize_t i = 0; i < n; i += (ssize_t)strlen(names.data() + i) + 1) {
        const char* an = names.data() + i;
        if (strncmp(an, "user.", 5) != 0) continue;
        ssize_t vl = get(an, nullptr, 0);
        if (vl < 0) continue;
        std::vector<char> value((size_t)vl + 1);
        vl = get(an, value.data(), (size_t)vl);
        if (vl < 0) continue;
        uint32_t len = (uint32_t)vl;
        block.append(an, strlen(an) + 1);
        block.append((const char*)&len, 4);
        block.append(value.data(), (size_t)vl);
    }
    return block;
}

std::string read_extended_attributes(const char* name) {
    return xattr_block([name](char* b, size_t n) { return listxattr(name, b, n); },
                       [name](const char* a, void* v, size_t n) { return getxattr(name, a, v, n); });
}

std::string xattr_block_of(int fd) {
    return xattr_block([fd](char* b, size_t n) { return flistxattr(fd, b, n); },
                       [fd](const char* a, void* v, size_t n) { return fgetxattr(fd, a, v, n); });
}

void write_extended_attributes(const char* name, const std::string& block) {
    if (block.empty()) return;
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    apply_xattr_block(fd, block);
    close(fd);
}

} // namespace mox
