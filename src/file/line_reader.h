// file/line_reader.h -- the buffered reader that hands out one line at a
// time from an open file, a pipe or standard input. Used for visiting and
// inserting files, the script loader, shell-command output and doc lookup.
#pragma once

namespace mox {

struct Line_Reader {
    char* buf;       // the buffer (size + 1 bytes); null until the first read
    char* buf_end;   // one past the last usable byte: buf + size
    char* pos;       // start of the next line to hand out
    char* data_end;  // end of the valid data once the end of the file was read; null before
    int handle;      // the open file
    int size;        // buffer size in bytes; 0 asks for 512; grows 3x for a longer line
    int mode;        // 1 text (CR LF becomes LF), 2 binary
    int crlf_seen;   // 1 once a line ended in CR LF (text mode)
    int failed;      // 1 when reading stopped before the end (no memory, a read error)
};

// A reader on an open handle; mode 0 takes the current Translation_Mode.
// Null when there is no memory.
Line_Reader* make_reader(int handle, int size, int mode);
// Open `name` for reading and make a reader on it; null on failure.
Line_Reader* open_reader(const char* name, int size, int mode);
// The next line (its newline included, when it has one) and its length, or
// null at the end, or null with `failed` set when the rest cannot be read.
// The bytes stay valid until the next call.
char* read_line(Line_Reader* r, int* len);
// Close the handle and free the reader.
void close_reader(Line_Reader* r);
// Free the reader and leave its handle open.
void free_reader(Line_Reader* r);

// Owners that release a reader (and close its handle, for Reader_Closer) when
// the text store's allocation failure unwinds through a read.
struct Reader_Freer {
    Line_Reader* r;
    ~Reader_Freer() { free_reader(r); }
};
struct Reader_Closer {
    Line_Reader* r;
    ~Reader_Closer() { close_reader(r); }
};

} // namespace mox
