// file/file_write.h -- moving text from buffers to files: line-end
// translation, region writes, saving with backup, autosave files.
#pragma once

namespace mox {

struct Buffer;

// When non-zero, a write whose region ends on the buffer's last line ends
// the file with a newline unless that line is empty (script variable).
extern int ADD_NEWLINE;

// Low-level writing.
int write_all(int handle, const char* bytes, int n);        // bytes written
int write_translated(int handle, const char* bytes, int n); // n, or -1 on a short write
int write_region_to_handle(int handle);                     // lines written, or -1
int close_file(int handle);                                 // 0, or -1 with the error

// Region writes.
int write_region_file(const char* name);
int write_region_to_file(const char* name);
int append_region_to_file(const char* name);

// Writing a buffer.
int write_buffer_file(const char* path);
int save_file_with_backup(const char* dir, const char* file);
int write_buffer(const char* name);
int write_buffer_cmd();   // "Write to file:" in the minibuffer, then write_buffer; 0 when aborted
int visit_written_file(const char* dir, const char* file);

// Autosave.
int autosave_name(const char* dir, const char* file, char* out /* 256 bytes */);
void autosave_buffer(Buffer* b);
void autosave();
void autosaveall();
// The fatal exit's autosave: every modified buffer that visits a file,
// whether or not its changes were counted.
void autosave_for_exit();

// Files.
int delete_file(const char* name);              // 1 removed, 0 not
int rename_file(const char* from, const char* to); // 0 on success

} // namespace mox
