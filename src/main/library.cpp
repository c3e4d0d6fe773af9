// main/library.cpp -- the script library: finding MOX_ROOT and MOX_LIBRARY,
// and opening scripts by name through the library search.
#include "main/library.h"

#include "platform/messages.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MOX_DATA_DIR
#define MOX_DATA_DIR "/usr/local/share/mox"
#endif

namespace mox {

char MOX_ROOT[256];
char MOX_LIBRARY[256];

static void set_bounded(char* dst, const std::string& s) {
    size_t n = s.size() < 255 ? s.size() : 255;
    memcpy(dst, s.data(), n);
    dst[n] = 0;
}

static bool is_directory(const std::string& path) { return sys_file_status(path.c_str(), nullptr) == FS_DIR; }

static bool is_file(const std::string& path) { return sys_file_status(path.c_str(), nullptr) == FS_FILE; }

void find_library_directories(const char* argv0) {
    // The root: the environment; else the installation's data directory,
    // found beside the program (<prefix>/bin/mox and <prefix>/share/mox, so a
    // moved installation still finds its library); else the build tree (the
    // directory above the program's, holding lib/site.qw); else the data
    // directory of the configured prefix.
    std::string root;
    std::string dir = program_directory(argv0);
    std::string above;
    if (!dir.empty()) {
        above = dir.substr(0, dir.size() - 1);
        size_t slash = above.rfind('/');
        above = slash == std::string::npos ? "" : above.substr(0, slash + 1);
    }
    if (const char* env = getenv("MOX_ROOT")) {
        root = env;
    } else if (!above.empty() && is_file(above + "share/mox/lib/site.qw")) {
        root = above + "share/mox";
    } else if (!above.empty() && is_file(above + "lib/site.qw")) {
        root = above;
    } else if (is_directory(MOX_DATA_DIR)) {
        root = MOX_DATA_DIR;
    }
    if (!root.empty()) {
        set_bounded(MOX_ROOT, root);
        std::string lib = MOX_ROOT;
        if (lib.back() != '/') lib += '/';
        lib += "lib";
        set_bounded(MOX_LIBRARY, lib);
    }
    if (const char* env = getenv("MOX_LIBRARY")) {
        set_bounded(MOX_LIBRARY, env);
    } else if (!MOX_LIBRARY[0] && argv0) {
        const char* slash = strrchr(argv0, '/');
        set_bounded(MOX_LIBRARY, slash ? std::string(argv0, static_cast<size_t>(slash - argv0 + 1)) : "");
    }
}

Library_File* open_library_file(const char* name) {
    std::string list;
    if (name[0] != '.') {
        if (!MOX_LIBRARY[0]) exit_error("MOX_ROOT environment variable needs set.");
        list = MOX_LIBRARY;
    }
    const char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    bool has_ext = strchr(base, '.') != nullptr;

    FILE* fp = nullptr;
    std::string path;
    size_t pos = 0;
    for (;;) {
        size_t comma = list.find(',', pos);
        std::string elem = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        // No second separator after an element that ends in one: "//" would
        // restart the name at the root when it is expanded.
        std::string joined = elem.empty() ? std::string(name)
                             : elem.back() == '/' ? elem + name : elem + "/" + name;
        // A path that does not fit is not opened: cut short, it would name
        // another file.
        bool fits = joined.size() <= 255 && !filename_too_long(joined.c_str());
        path = expand_filename(joined.c_str());
        if (!has_ext) {
            // The byte-compiled form is used when it is newer than the source.
            path += ".qw";
            std::string compiled = path + "c";
            if (file_mod_time(compiled.c_str()) > file_mod_time(path.c_str())) path = compiled;
        }
        // A directory opens as a stream that reads nothing: it is no script.
        fp = !fits || sys_file_status(path.c_str(), nullptr) == FS_DIR ? nullptr : fopen(path.c_str(), "r");
        if (fp) break;
        if (comma == std::string::npos) break;
        pos = comma + 1;
        if (pos >= list.size() || list[pos] == ',') break; // an empty element ends the search
    }
    if (!fp) return nullptr;
    setvbuf(fp, nullptr, _IOFBF, 4096);
    auto* f = new Library_File{};
    f->fp = fp;
    set_bounded(f->path, path);
    if (BATCH != 2) flush(format_message("loading %s", f->path).c_str());
    return f;
}

// A line is text: a NUL byte in it would silently end it (and, at its
// start, the whole script), so it is an error.
int read_library_line(Library_File* f, char* buf, int size) {
    int n = 0, c = 0;
    // Only the editing thread reads scripts: the stream needs no locking.
    while (n < size - 1 && c != '\n' && (c = getc_unlocked(f->fp)) != EOF) {
        if (c == 0) {
            error("NUL byte in a script line.");
            return 0;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    return n;
}

void close_library_file(Library_File* f) {
    if (!f) return;
    fclose(f->fp);
    delete f;
}

} // namespace mox
