// platform/files.cpp -- the rules for file names: expansion to a canonical
// absolute name, the file part, directory specs. Pure string work on top of
// get_cwd() and HOME; "/" is the only separator.
#include "platform/files.h"

#include <cstdlib>
#include <cstring>

namespace mox {

// ---- helpers --------------------------------------------------------------

// Where the last fresh absolute name begins, scanning from the end: "//"
// starts over at its second "/", and "~/" (at the start or after a "/")
// starts over at HOME. Returns the start of the text that follows the new
// root and sets `home`; -1 when the name has no such place.
static int last_restart(const char* name, size_t len, bool* home) {
    for (size_t i = len; i-- > 0;) {
        if (name[i] == '/' && i > 0 && name[i - 1] == '/') {
            *home = false;
            return (int)i;
        }
        if (name[i] == '~' && i + 1 < len && name[i + 1] == '/' && (i == 0 || name[i - 1] == '/')) {
            *home = true;
            return (int)i + 1;
        }
    }
    return -1;
}

// Remove "./" components and "../" components with the one before them,
// left to right from the first "/"; never above the root. A final "." or
// ".." stays.
static void resolve_dots(std::string& s) {
    size_t root = s.find('/');
    if (root == std::string::npos) return;
    std::string out = s.substr(0, root + 1);
    size_t i = root + 1;
    while (i < s.size()) {
        size_t slash = s.find('/', i);
        if (slash == std::string::npos) { out.append(s, i, std::string::npos); break; }
        size_t clen = slash - i;
        if (clen == 1 && s[i] == '.') {
            // drop it
        } else if (clen == 2 && s[i] == '.' && s[i + 1] == '.') {
            if (out.size() > root + 1) {
                size_t prev = out.rfind('/', out.size() - 2);
                out.resize(prev + 1);
            }
        } else {
            out.append(s, i, clen + 1);
        }
        i = slash + 1;
    }
    s = out;
}

// ---- file names -----------------------------------------------------------

// The canonical form at its full length.
static std::string expand_full(const char* name) {
    if (!name) name = "";
    size_t len = strnlen(name, 4096);
    std::string s;
    bool home = false;
    int at = last_restart(name, len, &home);
    if (at >= 0 && home) {
        const char* h = getenv("HOME");
        if (!h) h = "/";
        size_t hl = strlen(h);
        if (hl > 0 && h[hl - 1] == '/') hl--;
        s.assign(h, hl);
        s.append(name + at, len - at);
    } else if (at >= 0) {
        s.assign(name + at, len - at);
    } else if (len > 0 && name[0] == '/') {
        s.assign(name, len);
    } else {
        s = current_directory();
        s.append(name, len);
    }
    resolve_dots(s);
    return s;
}

const char* expand_filename(const char* name) {
    static char result[MAX_PATH_LEN + 1];
    std::string s = expand_full(name);
    size_t n = s.size() < MAX_PATH_LEN ? s.size() : MAX_PATH_LEN;
    memcpy(result, s.data(), n);
    result[n] = 0;
    return result;
}

int filename_too_long(const char* name) { return expand_full(name).size() > MAX_PATH_LEN; }

const char* extract_filename(const char* name) {
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

const char* msdos_fixup_dirspec(const char* dir) {
    static char result[MAX_PATH_LEN + 1];
    if (!*dir) return dir;
    size_t n = strnlen(dir, MAX_PATH_LEN);
    memcpy(result, dir, n);
    result[n] = 0;
    if (n > 1 && result[n - 1] == '/') result[n - 1] = 0;
    return result;
}

int IsHPFSFileSystem(const char*) { return 1; }

} // namespace mox
