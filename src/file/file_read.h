// file/file_read.h -- bringing files into buffers: visiting, inserting,
// line-end detection, mode selection, changed-on-disk checks, file status
// and documentation lookup.
#pragma once
#include "file/line_reader.h"

namespace mox {

struct Buffer;

extern int Translation_Mode;   // 1 text (default), 2 binary; for the next read or region write

// What visiting needs from the layers above; start-up fills these in (tests
// put their own answers here). A null slot is skipped; a null question
// counts as aborted.
struct FileHooks {
    // "File changed on disk.  Read From Disk": 1 yes, 0 no, -1 aborted.
    int (*ask_yes_no)(const char* prompt);
    void (*kill_buffer)(Buffer* b);          // kill an unmodified buffer, re-pointing its windows
    void (*set_previous_buffer)(Buffer* b);  // find_file: the buffer switch_to_buffer offers next
    void (*show_current_buffer)();           // find_file: the current window shows CBuf
};
extern FileHooks File_Hooks;

// Open `name`: mode 0 read, 1 write (safe rewrite), 2 append. Directories and
// inaccessible paths are refused. The handle, or a negative value.
int open_file(const char* name, int mode);

// Read every line of an open file into the current, empty buffer; the
// number of lines, or -1. Sets the buffer's CR LF flag from what it saw.
int read_stream_into_buffer(int handle);
// The same; *complete tells whether the reading went on to the end of the
// file (not stopped by a lack of memory, a read error or a pending error).
int read_stream_into_buffer(int handle, bool* complete);
// -1 when the path does not exist, -2 when it cannot be opened, else lines.
// Stamps the buffer with the file it read; a read that stopped early leaves
// the buffer read only and unable to be saved over the file.
int read_file_into_buffer(const char* path);
// Stamp the current buffer, enable its autosave and run mode_hook.
void select_mode_from_file();

int read_file(const char* name);      // 1 when a buffer for the file is current
int find_file(const char* name);      // read_file, and show it in the window
int insert_from_reader(Line_Reader* r);
int insert_file(const char* name);    // lines inserted, or -1

// 1 when a buffer visits the file and the file changed on disk since it was
// read or written: another time (to the nanosecond), size, inode or device.
int filechgondsk(const char* path);
void check_file_changed(Buffer* b);
void check_all_files_changed();
int file_status(const char* name);
int file_time_compare(const char* a, const char* b);
void set_file_translation(int n);
// Find the entry for `name` in `docfile`: 1 and the text in *out, else 0.
int get_doc_string(const char* name, const char* docfile, char** out);

// The commands: each reads a file name in the minibuffer ("Find file:",
// "Insert file:"); 0 when the read is aborted.
int find_file_cmd();
int insert_file_cmd();
// insert_file_cmd once the name is read: the read-only check, the name
// checks, and "Error inserting file.".
int insert_file_cmd_with(const char* name);

} // namespace mox
