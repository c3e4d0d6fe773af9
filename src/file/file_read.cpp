// file/file_read.cpp -- visiting and inserting files, line-end detection,
// mode selection, changed-on-disk checks, file status and doc lookup.
#include "file/file_read.h"

#include "platform/messages.h"
#include "qwel/qwel.h"
#include "platform/files.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

namespace mox {

int Translation_Mode = 1;
FileHooks File_Hooks = {};

// Whole files are read in large blocks so that a big file costs few reads;
// the reader still grows threefold for a line longer than this.
constexpr int STREAM_BLOCK = 256 * 1024;

// ---- opening --------------------------------------------------------------

int open_file(const char* name, int mode) {
    int kind = sys_file_status(name, nullptr);
    if (kind != FS_MISSING && kind != FS_FILE) return -1;
    if (mode < 0 || mode > 2) return -1;
    return sys_open(name, mode);
}

// ---- reading whole files --------------------------------------------------

// When the text store runs out of memory part way through a read, the lines
// read so far stay; the last of them gives up its newline so that the buffer
// keeps the rule that its last line has none (this needs no allocation).
struct Last_Line_Keeper {
    ~Last_Line_Keeper() {
        if (std::uncaught_exceptions() && CBuf && CLine && CLine == CBuf->last_line &&
            line_ends_in_newline(CLine))
            line_erase(CLine, CLine->len - 1, 1);
    }
};

int read_stream_into_buffer(int handle) {
    bool complete;
    return read_stream_into_buffer(handle, &complete);
}

int read_stream_into_buffer(int handle, bool* complete) {
    *complete = false;
    if (Error_Code) return -1;
    Line_Reader* r = make_reader(handle, STREAM_BLOCK, Translation_Mode);
    if (!r) return -1;
    Reader_Freer owner{r};
    Last_Line_Keeper keeper;
    int len;
    char* line = read_line(r, &len);
    if (!line) {
        *complete = !r->failed;
        return 0;
    }
    remake_line(len);
    memcpy(CLine->data, line, (size_t)len);
    CLine->len = len;
    int n = 1;
    while (!Error_Code && (line = read_line(r, &len)) != nullptr) {
        // A bare newline uses the shared newline text.
        if (len == 1 && line[0] == '\n') {
            add_line_after(1);
        } else {
            unsigned char* data = add_line_after(len + 1);
            memcpy(data, line, (size_t)len);
        }
        CLine->len = len;
        n++;
    }
    *complete = !r->failed && r->data_end && r->pos >= r->data_end;
    if (r->crlf_seen) CBuf->flags |= CRLF_FILE;
    else CBuf->flags &= ~CRLF_FILE;
    return n;
}

// The current buffer holds only part of its file: it may not be edited or
// saved over the file, and the user is told why.
static void mark_read_incomplete() {
    CBuf->read_incomplete = 1;
    CBuf->flags |= READ_ONLY;
    message("File not read completely: buffer is read only.");
}

// Marks the buffer when the text store's allocation failure unwinds
// through its read.
struct Incomplete_Read_Marker {
    Buffer* b;
    ~Incomplete_Read_Marker() {
        if (std::uncaught_exceptions() && b == CBuf) mark_read_incomplete();
    }
};

int read_file_into_buffer(const char* path) {
    int kind = sys_file_status(path, nullptr);
    int h = kind == FS_FILE ? sys_open(path, OPEN_READ_REGULAR) : -1;
    if (h < 0) {
        CBuf->disk = sys_file_stamp(path);
        return kind == FS_MISSING ? -1 : -2;
    }
    CBuf->disk = sys_handle_stamp(h);
    int n;
    bool complete;
    {
        Incomplete_Read_Marker marker{CBuf};
        struct Closer { int h; ~Closer() { sys_close(h); } } closer{h};
        n = read_stream_into_buffer(h, &complete);
    }
    if (!complete) mark_read_incomplete();
    // The last line of a buffer never has a newline.
    Last_Line_Keeper keeper;
    text_eob();
    if (line_ends_in_newline(CLine)) add_line_after(2);
    Translation_Mode = 1;
    return n;
}

void select_mode_from_file() {
    if (!CBuf) return;
    CBuf->file_time = time(nullptr);
    bool ok = false;
    if (CBuf->file[0]) {
        CBuf->flags |= AUTOSAVE_FILE;
        CBuf->hits = 0;
        const char* base = extract_filename(CBuf->file);
        const char* dot = strrchr(base, '.');
        ok = qwel::run_hook("mode_hook", dot ? dot + 1 : "", nullptr);
    }
    if (!ok) CBuf->modes = 0;
}

// ---- visiting -------------------------------------------------------------

int read_file(const char* name) {
    if (filename_too_long(name)) { error("File name too long"); return 0; }
    char path[MAX_PATH_LEN + 1];
    snprintf(path, sizeof path, "%s", expand_filename(name));
    size_t plen = strlen(path);
    if (plen == 0 || path[plen - 1] == '/') { error("Expecting filename."); return 0; }

    check_all_files_changed();
    if (Buffer* b = find_file_buffer(path)) {
        int answer = 0;
        if (filechgondsk(path))
            answer = File_Hooks.ask_yes_no ? File_Hooks.ask_yes_no("File changed on disk.  Read From Disk") : -1;
        if (answer != 0) {   // yes, or an aborted question
            if (Error_Message[0]) return 1;
            int line = b->linenum;
            b->flags &= ~BUFFER_MODIFIED;
            if (File_Hooks.kill_buffer) File_Hooks.kill_buffer(b);
            read_file(path);
            goto_line(line);
            return 1;
        }
        select_buffer(b);
        return 1;
    }

    // A pipe, a device or a socket is never visited: reading one may block
    // for ever or never end.
    File_Stamp found = sys_file_stamp(path);
    if (found.exists && !found.regular && sys_file_status(path, nullptr) != FS_DIR) {
        error("Not a regular file.");
        return 0;
    }

    Buffer* b = make_buffer();
    select_buffer(b);
    set_buffer_file(path, nullptr);
    int n = read_file_into_buffer(path);
    CLine = CBuf->first_line;
    Point = 0;
    LineNum = 1;
    if (!CLine) { add_line_after(25); Point = 0; }
    select_mode_from_file();
    CBuf->flags |= UNDO_ENABLED;
    if (n == -2) {
        error("File not readable.");
    } else if (BATCH != 2 && !MESSAGE_BUFFER[0]) {
        if (n == -1) {
            message("New file.");
        } else {
            char msg[64];
            snprintf(msg, sizeof msg, "%d lines read", n);
            message(msg);
        }
    }
    qwel::run_hook("find_file_hook", path, nullptr);
    return 1;
}

int find_file(const char* name) {
    Buffer* before = CBuf;
    int r = read_file(name);
    if (CBuf != before && CBuf->name[0] != ' ' && File_Hooks.set_previous_buffer) File_Hooks.set_previous_buffer(CBuf);
    if (File_Hooks.show_current_buffer) File_Hooks.show_current_buffer();
    return r;
}

// ---- inserting ------------------------------------------------------------

int insert_from_reader(Line_Reader* r) {
    full_update_pending = 1;
    int n = 0, len;
    char* line;
    while ((line = read_line(r, &len)) != nullptr) {
        n++;
        if (Error_Code) break;
        insert_chunk((const unsigned char*)line, len);
    }
    return n;
}

int insert_file(const char* name) {
    Line_Reader* r = open_reader(name, 0, Translation_Mode);
    if (!r) return -1;
    Reader_Closer owner{r};
    return insert_from_reader(r);
}

int insert_file_cmd_with(const char* name) {
    if (refuse_read_only(CBuf)) return 0;
    if (filename_too_long(name)) { error("File name too long"); return 0; }
    const char* path = expand_filename(name);
    size_t len = strlen(path);
    if (!name[0] || len == 0 || path[len - 1] == '/' || sys_file_status(path, nullptr) == FS_DIR) {
        error("Expecting filename.");
        return 0;
    }
    if (insert_file(path) < 0) error("Error inserting file.");
    return 1;
}

// ---- changed on disk ------------------------------------------------------

int filechgondsk(const char* path) {
    Buffer* b = find_file_buffer(path);
    if (!b) return 0;
    if (b->flags & FILE_CHANGED) return 1;
    if (!b->disk.known) return (unsigned long)b->file_time < (unsigned long)file_mod_time(path) ? 1 : 0;
    // A file that is gone now is not reported; one that appeared, or any
    // other state of the file than the one read or written, is.
    File_Stamp now = sys_file_stamp(path);
    if (!now.exists) return 0;
    return same_file_stamp(b->disk, now) ? 0 : 1;
}

void check_file_changed(Buffer* b) {
    if (!b->file[0]) { b->flags &= ~FILE_CHANGED; return; }
    char joined[2 * MAX_PATH_LEN + 2];
    size_t dl = strlen(b->dir);
    snprintf(joined, sizeof joined, "%s%s%s", b->dir, dl > 1 && b->dir[dl - 1] != '/' ? "/" : "", b->file);
    if (filechgondsk(expand_filename(joined))) b->flags |= FILE_CHANGED;
    else b->flags &= ~FILE_CHANGED;
}

void check_all_files_changed() {
    if (!CBuf) return;
    Buffer* b = CBuf;
    do {
        check_file_changed(b);
        b = b->next;
    } while (b != CBuf);
}

// ---- file information -----------------------------------------------------

int file_status(const char* name) {
    if (strlen(name) > MAX_PATH_LEN) return FS_OTHER;   // never another, shorter name
    char copy[MAX_PATH_LEN + 1];
    snprintf(copy, sizeof copy, "%s", name);
    size_t n = strlen(copy);
    if (n > 1 && copy[n - 1] == '/') copy[n - 1] = 0;
    return sys_file_status(copy, nullptr);
}

int file_time_compare(const char* a, const char* b) {
    time_t ta = file_mod_time(a), tb = file_mod_time(b);
    return ta > tb ? 1 : ta < tb ? -1 : 0;
}

void set_file_translation(int n) { Translation_Mode = n ? 2 : 1; }

int get_doc_string(const char* name, const char* docfile, char** out) {
    if (!name[0]) return 0;
    Line_Reader* r = open_reader(docfile, 1024, 1);
    if (!r) return 0;
    size_t nl = strlen(name);
    int len;
    char* line;
    while ((line = read_line(r, &len)) != nullptr) {
        if ((size_t)len < nl || memcmp(line, name, nl) != 0) continue;
        // The line's last byte (its newline) ends the text; 0x01 stands for
        // a newline; the text starts at its second character.
        line[len - 1] = 0;
        for (int i = 0; i < len - 1; i++)
            if (line[i] == 1) line[i] = '\n';
        *out = strdup(len > 1 ? line + 1 : "");
        close_reader(r);
        return 1;
    }
    close_reader(r);
    return 0;
}

} // namespace mox
