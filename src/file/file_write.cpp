// file/file_write.cpp -- writing buffers and regions to files: the output
// buffer and its line-end translation, region writes, saving with a backup,
// autosave files, and the file removal and rename intrinsics.
//
// Every write of a whole file goes through the safe writer of the platform
// layer: the file is replaced only once all of its new contents are on disk,
// so a failed write (a full disk, an error left pending by a hook) leaves the
// old file exactly as it was and the buffer modified.
#include "file/file_write.h"

#include "file/file_read.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/region.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace mox {

int ADD_NEWLINE = 0;

// ---- the output buffer ----------------------------------------------------

// All writes share one output buffer; writes are never nested. It is large
// so that a big file costs few system calls.
constexpr int OUT_SIZE = 64 * 1024;
static char Out_Buf[OUT_SIZE];
static int Out_Pos;               // bytes held, 0..OUT_SIZE

int write_all(int handle, const char* bytes, int n) {
    int done = 0;
    while (done < n) {
        int w = sys_write(handle, bytes + done, n - done);
        if (w <= 0) break;
        done += w;
    }
    return done;
}

// Write the full output buffer; false on a short write.
static bool flush_out(int handle) {
    int n = Out_Pos;
    Out_Pos = 0;
    return write_all(handle, Out_Buf, n) == n;
}

static bool put_byte(int handle, char c) {
    Out_Buf[Out_Pos++] = c;
    return Out_Pos < OUT_SIZE || flush_out(handle);
}

// write_translated with the translation mode given (1 text, 2 binary).
static int translate_out(int handle, const char* bytes, int n, int mode) {
    int total = n;
    bool crlf = CBuf->flags & CRLF_FILE;
    if (CBuf->flags & REWRITE_LINE_ENDS) {
        // Every CR and every LF byte is a line end.
        for (int i = 0; i < n; i++) {
            char c = bytes[i];
            if (c == '\r' || c == '\n') {
                if (crlf && !put_byte(handle, '\r')) return -1;
                if (!put_byte(handle, '\n')) return -1;
            } else if (!put_byte(handle, c)) {
                return -1;
            }
        }
        return total;
    }
    while (n > OUT_SIZE - Out_Pos) {
        int k = OUT_SIZE - Out_Pos;
        memcpy(Out_Buf + Out_Pos, bytes, (size_t)k);
        Out_Pos = OUT_SIZE;
        bytes += k;
        n -= k;
        if (!flush_out(handle)) return -1;
    }
    if (crlf && n > 0 && bytes[n - 1] == '\n' && mode == 1) {
        // Only the last byte of a call is translated: the CR goes right
        // before the line's own newline.
        memcpy(Out_Buf + Out_Pos, bytes, (size_t)(n - 1));
        Out_Pos += n - 1;
        if (!put_byte(handle, '\r')) return -1;
        Out_Buf[Out_Pos++] = '\n';
    } else {
        memcpy(Out_Buf + Out_Pos, bytes, (size_t)n);
        Out_Pos += n;
    }
    if (Out_Pos == OUT_SIZE && !flush_out(handle)) return -1;
    return total;
}

int write_translated(int handle, const char* bytes, int n) {
    return translate_out(handle, bytes, n, Translation_Mode);
}

// The settings of one write, taken from Translation_Mode, ADD_NEWLINE and
// the buffer when the write starts.
struct Write_Options {
    int mode;                // 1 text, 2 binary (no CR added, never a final newline)
    int add_newline;         // non-zero: a non-empty last line gets a newline
    const char* copy_model;  // non-null: a copy file (autosave) with this file's permission bits
};

// The options a script's settings give a write of the current buffer.
static Write_Options current_options() {
    if (CBuf->flags & BINARY_FILE) return {2, 0, nullptr};
    return {Translation_Mode, ADD_NEWLINE, nullptr};
}

// ---- region writes --------------------------------------------------------

static int write_region_with(int handle, const Write_Options& opt) {
    Out_Pos = 0;
    if (!check_region(1)) return -1;
    Line* end_line = CLine;
    int end_off = Point;
    pop_mark(1);
    int off = Point;
    int count = 0;
    for (Line* l = CLine; l != end_line && l; l = l->next) {
        int n = l->len - off;
        if (translate_out(handle, (const char*)line_span(l, off, l->len) + off, n, opt.mode) != n) error("Write Failed!");
        off = 0;
        if (Error_Code) break;
        count++;
    }
    if (!Error_Code && end_off != 0) {
        int n = end_off - off;
        if (translate_out(handle, (const char*)line_span(end_line, off, end_off) + off, n, opt.mode) != n) error("Write Failed!");
        count++;
    }
    if (opt.add_newline && end_line == CBuf->last_line) {
        text_eob();
        if (CLine->len > 0 && translate_out(handle, "\n", 1, opt.mode) != 1) error("Write Failed!");
    }
    if (!Error_Code && Out_Pos > 0) {
        int n = Out_Pos;
        if (write_all(handle, Out_Buf, n) != n) error("Write Failed!");
    }
    Out_Pos = 0;
    pop_spot();
    return Error_Code ? -1 : count;
}

int write_region_to_handle(int handle) {
    int n = write_region_with(handle, {Translation_Mode, ADD_NEWLINE, nullptr});
    Translation_Mode = 1;
    return n;
}

int close_file(int handle) {
    if (sys_close(handle) != 0) {
        error("Error closing file.  File system may be full.");
        return -1;
    }
    return 0;
}

static int write_region_file_with(const char* name, const Write_Options& opt) {
    if (!check_region(0)) return -1;
    int h;
    if (opt.copy_model) {
        int kind = sys_file_status(name, nullptr);
        h = kind == FS_MISSING || kind == FS_FILE ? sys_open(name, OPEN_COPY, opt.copy_model) : -1;
    } else {
        h = open_file(name, 1);
    }
    if (h < 0) {
        char msg[MAX_PATH_LEN + 40];
        snprintf(msg, sizeof msg, "Unable to open %s for writing.", name);
        error(msg);
        return -1;
    }
    int n = write_region_with(h, opt);
    if (n < 0) {
        // Nothing of a failed write reaches the file.
        sys_discard(h);
        return -1;
    }
    if (close_file(h) != 0) return -1;
    return n;
}

int write_region_file(const char* name) {
    int n = write_region_file_with(name, {Translation_Mode, ADD_NEWLINE, nullptr});
    Translation_Mode = 1;
    return n;
}

int write_region_to_file(const char* name) {
    int n = write_region_file(name);
    if (n == -1) {
        char msg[MAX_PATH_LEN + 40];
        snprintf(msg, sizeof msg, "Error writing region to %s", name);
        error(msg);
    }
    return n;
}

int append_region_to_file(const char* name) {
    int h = open_file(name, 2);
    if (h < 0) return -1;
    int n = write_region_with(h, {Translation_Mode, ADD_NEWLINE, nullptr});
    Translation_Mode = 1;
    if (close_file(h) != 0) n = -1;
    check_all_files_changed();
    return n;
}

// Runs a hook that leaves a string: *out gets a malloc'd copy, or null when
// the hook left none. 1 when the hook ran and no error is pending.
static int run_hook_for_string(const char* name, const char* a, const char* b, char** out) {
    *out = nullptr;
    if (!qwel::run_hook(name, a, b)) return 0;
    // A hook that left no string leaves the stack error pending; the write
    // that follows then stops before it can touch the file.
    char* s;
    int must_free;
    if (qwel::pop_string(&s, &must_free)) return 1;
    *out = strdup(s);
    if (must_free) free(s);
    return 1;
}

// ---- writing a buffer -----------------------------------------------------

// Ending signals wait while a save is under way (see platform/signals.h).
struct Safe_Write_Scope {
    Safe_Write_Scope() { begin_safe_write(); }
    ~Safe_Write_Scope() { end_safe_write(); }
};

// Writes the whole visible part of CBuf to path.
static int write_buffer_file_with(const char* path, const Write_Options& opt) {
    push_spot();
    text_bob();
    push_mark();
    Mark* top = CBuf->marks;
    text_eob();
    int n = write_region_file_with(path, opt);
    if (CBuf->marks == top && top) pop_mark(0);
    pop_spot();
    return n;
}

int write_buffer_file(const char* path) {
    int n = write_buffer_file_with(path, current_options());
    Translation_Mode = 1;
    return n;
}

int save_file_with_backup(const char* dir, const char* file) {
    if (!file || !file[0]) return -1;
    char path[2 * MAX_PATH_LEN + 2];
    snprintf(path, sizeof path, "%s%s", dir, file);
    if (strlen(path) > MAX_PATH_LEN) { error("File name too long"); return -1; }

    // A buffer that holds only part of its file never replaces it.
    if (CBuf->read_incomplete && strcmp(dir, CBuf->dir) == 0 && strcmp(file, CBuf->file) == 0) {
        error("File not read completely: not saved over it.");
        return -1;
    }

    char autosave[MAX_PATH_LEN + 1] = "";
    if (CBuf->flags & AUTOSAVE_FILE) {
        if (!autosave_name(dir, file, autosave)) autosave[0] = 0;
    }

    int kind = sys_file_status(path, nullptr);
    if (kind == FS_DIR || (kind != FS_FILE && kind != FS_MISSING)) return -1;
    bool existed = kind == FS_FILE;

    // The old text goes to the backup named by the hook; an older backup is
    // replaced only once the new one is complete and the file is written.
    std::string backup;
    if (!(CBuf->flags & NO_BACKUP)) {
        char* name = nullptr;
        if (run_hook_for_string("make_backup_filename", dir, file, &name) && name) {
            backup = name;
            free(name);
        }
        // A backup name that leads to the file itself would remove the file.
        if (!backup.empty() && existed && sys_same_file(path, backup.c_str())) backup.clear();
    }

    // From here on (the hooks, scripts that an ending signal may stop, have
    // run) the save goes to its end before such a signal ends the editor.
    Safe_Write_Scope scope;
    bool backed_up = false;
    if (!backup.empty() && existed) {
        if (sys_make_backup(path, backup.c_str()) != 0) {
            error(format_message("Error writing backup file %s", backup.c_str()).c_str());
            return -1;
        }
        backed_up = true;
    }

    // Owner, permission bits, attributes and ACL go with the new text (the
    // safe writer sets them on the new file before it takes the name).
    int n = write_buffer_file(path);
    if (n == -1) {
        if (backed_up) sys_drop_backup();
        return n;
    }
    if (backed_up && sys_keep_backup() != 0)
        error(format_message("Error writing backup file %s", backup.c_str()).c_str());
    if (autosave[0]) sys_delete_file(autosave);
    CBuf->file_time = file_mod_time(path);
    CBuf->disk = sys_file_stamp(path);
    return n;
}

int visit_written_file(const char* dir, const char* file) {
    if (strcasecmp(file, CBuf->file) != 0 || strcmp(dir, CBuf->dir) != 0) {
        if (!find_buffer(file)) set_buffer_name(CBuf, file);
        else uniquely_name_buffer(file);
        snprintf(CBuf->dir, sizeof CBuf->dir, "%s", dir);
        snprintf(CBuf->file, sizeof CBuf->file, "%s", file);
    }
    check_all_files_changed();
    return 1;
}

int write_buffer(const char* name) {
    if (filename_too_long(name)) { error("File name too long"); return 0; }
    char full[MAX_PATH_LEN + 1];
    snprintf(full, sizeof full, "%s", expand_filename(name));
    const char* part = extract_filename(full);
    std::string dir(full, (size_t)(part - full));
    std::string file = part;
    if (file.empty()) {
        if (!CBuf->file[0]) { error("Filename Required."); return 0; }
        file = CBuf->file;
    }
    int n = save_file_with_backup(dir.c_str(), file.c_str());
    if (n < 0) {
        char msg[2 * MAX_PATH_LEN + 40];
        snprintf(msg, sizeof msg, "Error writing file %s%s", dir.c_str(), file.c_str());
        error(msg);
        return 0;
    }
    if (BATCH != 2) {
        char msg[2 * MAX_PATH_LEN + 40];
        snprintf(msg, sizeof msg, "Wrote %d lines to %s%s", n, dir.c_str(), file.c_str());
        message(msg);
    }
    CBuf->flags &= ~BUFFER_MODIFIED;
    CBuf->flags |= AUTOSAVE_FILE;
    CBuf->hits = 0;
    return visit_written_file(dir.c_str(), file.c_str());
}

// ---- autosave -------------------------------------------------------------

int autosave_name(const char* dir, const char* file, char* out) {
    out[0] = 0;
    if (!file || !file[0]) return 0;
    char* name = nullptr;
    int ran = run_hook_for_string("make_autosave_filename", dir, file, &name);
    if (ran && !name) return 0;
    std::string made = ran ? std::string(name) : std::string(dir) + "#" + file;
    free(name);
    // A name cut short would be another file's name.
    if (made.size() > MAX_PATH_LEN - 1) { error("File name too long"); return 0; }
    memcpy(out, made.c_str(), made.size() + 1);
    return 1;
}

void autosave_buffer(Buffer* b) {
    if (!b) return;
    b->hits = 0;
    if (b->narrow || !(b->flags & BUFFER_MODIFIED)) return;
    Buffer* old = CBuf;
    select_buffer(b);
    if (b->flags & AUTOSAVE_FILE) {
        char name[MAX_PATH_LEN + 1];
        if (autosave_name(b->dir, b->file, name)) {
            flush("autosaving...");
            sys_delete_file(name);
            // The copy is private to the file's readers: it gets the file's
            // permission bits, and a link planted at its name is replaced.
            char path[2 * MAX_PATH_LEN + 2];
            snprintf(path, sizeof path, "%s%s", b->dir, b->file);
            Write_Options opt = current_options();
            if (!(b->flags & BINARY_FILE)) opt.mode = 1;
            opt.copy_model = path;
            if (write_buffer_file_with(name, opt) >= 0) message("autosaving...done");
        }
    } else if (b->flags & SAVE_NO_ASK) {
        if (save_file_with_backup(b->dir, b->file) >= 0) b->flags &= ~BUFFER_MODIFIED;
    }
    select_buffer(old);
}

void autosave() { autosave_buffer(CBuf); }

// The buffers of the ring, from CBuf on. Autosaving selects buffers, which
// reorders the ring, so a walk along it while saving would skip some.
static std::vector<Buffer*> ring_snapshot() {
    std::vector<Buffer*> all;
    Buffer* b = CBuf;
    do {
        all.push_back(b);
        b = b->next;
    } while (b != CBuf);
    return all;
}

void autosaveall() {
    if (!CBuf) return;
    for (Buffer* b : ring_snapshot()) {
        while (b->narrow && widen_buffer(b)) {}
        if (b->file[0] && b->hits) autosave_buffer(b);
    }
}

void autosave_for_exit() {
    if (!CBuf) return;
    for (Buffer* b : ring_snapshot()) {
        while (b->narrow && widen_buffer(b)) {}
        if (b->file[0] && (b->flags & BUFFER_MODIFIED)) {
            // Whatever counted (or did not count) its changes, a modified
            // buffer is kept: in its autosave file unless it saves itself.
            int flags = b->flags;
            if (!(flags & SAVE_NO_ASK)) b->flags |= AUTOSAVE_FILE;
            autosave_buffer(b);
            b->flags = (b->flags & ~AUTOSAVE_FILE) | (flags & AUTOSAVE_FILE);
        }
    }
}

// ---- files ----------------------------------------------------------------

int delete_file(const char* name) { return sys_delete_file(name) == 0 ? 1 : 0; }
int rename_file(const char* from, const char* to) { return sys_rename(from, to); }

} // namespace mox
