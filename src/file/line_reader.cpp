// file/line_reader.cpp -- Line_Reader: one buffer per file, filled in big
// reads; lines are handed out in place, and the buffer grows threefold only
// when a single line does not fit.
#include "file/line_reader.h"

#include "file/file_read.h"
#include "platform/messages.h"
#include "platform/files.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace mox {

Line_Reader* make_reader(int handle, int size, int mode) {
    Line_Reader* r = (Line_Reader*)calloc(1, sizeof(Line_Reader));
    if (!r) return nullptr;
    r->handle = handle;
    r->size = size;
    r->mode = mode ? mode : Translation_Mode;
    return r;
}

Line_Reader* open_reader(const char* name, int size, int mode) {
    int h = open_file(name, 0);
    if (h < 0) return nullptr;
    Line_Reader* r = make_reader(h, size, mode);
    if (!r) sys_close(h);
    return r;
}

void free_reader(Line_Reader* r) {
    if (!r) return;
    free(r->buf);
    free(r);
}

void close_reader(Line_Reader* r) {
    if (!r) return;
    sys_close(r->handle);
    free_reader(r);
}

// Read into the free part of the buffer, from `from`, until it is full or
// the file ends; at the end, data_end marks the end of the data.
static void fill(Line_Reader* r, char* from) {
    while (from < r->buf_end) {
        int n = sys_read(r->handle, from, (int)(r->buf_end - from));
        if (n < 0) r->failed = 1;
        if (n <= 0) { r->data_end = from; return; }
        from += n;
    }
}

char* read_line(Line_Reader* r, int* len) {
    *len = 0;
    if (!r->buf) {
        if (r->size <= 0) r->size = 512;
        r->buf = (char*)malloc((size_t)r->size + 1);
        if (!r->buf) { r->failed = 1; error("Unable to malloc space."); return nullptr; }
        r->buf_end = r->buf + r->size;
        r->pos = r->buf;
        fill(r, r->buf);
    }
    for (;;) {
        if (r->data_end && r->pos >= r->data_end) return nullptr;
        char* end = r->data_end ? r->data_end : r->buf_end;
        char* nl = (char*)memchr(r->pos, '\n', (size_t)(end - r->pos));
        if (nl) {
            char* line = r->pos;
            int n = (int)(nl + 1 - line);
            r->pos = nl + 1;
            if (r->mode == 1 && n > 1 && nl[-1] == '\r') {
                r->crlf_seen = 1;
                nl[-1] = '\n';
                n--;
            }
            *len = n;
            return line;
        }
        if (r->data_end) {
            // The rest is the last line, without a newline. A final Ctrl-Z
            // is data here, not an end-of-file mark.
            char* line = r->pos;
            *len = (int)(r->data_end - line);
            r->pos = r->data_end;
            return line;
        }
        if (r->pos != r->buf) {
            // Move the partial line to the front and fill behind it.
            size_t keep = (size_t)(r->buf_end - r->pos);
            memmove(r->buf, r->pos, keep);
            r->pos = r->buf;
            fill(r, r->buf + keep);
            continue;
        }
        // The line is longer than the buffer: make it three times as large.
        int old = r->size;
        char* grown = old <= INT_MAX / 3 ? (char*)realloc(r->buf, (size_t)old * 3 + 1) : nullptr;
        if (!grown) { r->failed = 1; error("Realloc Error."); return nullptr; }
        r->size = old * 3;
        r->buf = grown;
        r->pos = grown;
        r->buf_end = grown + r->size;
        fill(r, grown + old);
    }
}

} // namespace mox
