// platform/files.h -- file names, directories and the operating system's file
// calls, as the rest of the editor sees them. The name rules live in
// files.cpp; the system calls behind them in posix/files_posix.cpp.
//
// Handles are small non-negative integers; every failure is a negative value.
// A file opened for writing is written safely: the bytes go to a fresh
// temporary file beside it (or, when the file must be rewritten in place, to
// memory first) and replace the file only when sys_close() succeeds, so a
// failed or abandoned write leaves the old file byte for byte as it was. A
// rewrite in place keeps a private recovery copy of the old text in
// $XDG_STATE_HOME/mox (~/.local/state/mox) until the new text is on disk, and
// SIGHUP/SIGTERM wait while any such write is open (platform/signals.h).
#pragma once
#include "platform/file_stamp.h"

#include <ctime>
#include <string>

namespace mox {

constexpr int MAX_PATH_LEN = 255;   // longest name built anywhere (plus NUL)

// ---- file names -----------------------------------------------------------

// The canonical absolute form of a user-typed name: "//" restarts the name,
// "~/" expands from HOME, a relative name is taken from the current
// directory, and "./" and "../" components are resolved. Result in a static
// buffer, valid until the next call; at most 255 characters (a longer result
// is cut short: callers that act on the file check filename_too_long first).
const char* expand_filename(const char* name);
// 1 when the canonical form of `name` is longer than 255 characters, so that
// it cannot be used without naming another file.
int filename_too_long(const char* name);
// The part after the last "/" (the whole name when there is none).
const char* extract_filename(const char* name);
// The name with one trailing "/" removed; a root "/" keeps it. Static buffer.
const char* msdos_fixup_dirspec(const char* dir);
// Long file names are always available here.
int IsHPFSFileSystem(const char* path);
// The current directory with a trailing "/"; static buffer of 256 bytes.
const char* get_cwd();
// The same at its full length.
std::string current_directory();

// ---- directories ----------------------------------------------------------

int mkdir(const char* dir);              // 1 created, 0 not
int rmdir(const char* dir);              // 1 removed, 0 not
int change_default_dir(const char* dir); // 0 on success, -1 on failure
// Directory listing behind completion and `directory`. `buf` holds at least
// 256 bytes: a directory or file pattern in, each match's full name out
// (directories with a trailing "/"). One listing at a time; 1 match, 0 none.
int find_first_file(char* buf);
int find_next_file(char* buf);

// ---- file information -----------------------------------------------------

// Kinds returned by sys_file_status.
enum : int {
    FS_MISSING = 0,   // does not exist
    FS_FILE = 1,      // anything that is not a directory
    FS_DIR = 2,       // a directory
    FS_DENIED = -1,   // access denied
    FS_NOTDIR = -2,   // a part of the path is not a directory
    FS_OTHER = -3,    // any other failure
};
// Query a path (following symbolic links); *perm gets its permission bits
// when it exists (may be null).
int sys_file_status(const char* path, int* perm);
time_t file_mod_time(const char* name);      // 0 when the file does not exist

// Stamp of the file a path leads to (links followed); known is always 1.
File_Stamp sys_file_stamp(const char* path);
// Stamp of an open file.
File_Stamp sys_handle_stamp(int h);
// 1 when the two stamps describe the same state of the same file.
int same_file_stamp(const File_Stamp& a, const File_Stamp& b);
// The file's user.* extended attributes as one opaque block ("" when none).
std::string read_extended_attributes(const char* name);
void write_extended_attributes(const char* name, const std::string& block);

// ---- file contents --------------------------------------------------------

enum : int {
    OPEN_READ = 0,   // read
    OPEN_WRITE = 1,  // safe rewrite of the file (a symbolic link's target)
    OPEN_APPEND = 2, // append, creating the file when missing
    OPEN_COPY = 3,   // safe write of a copy file (autosave): a link at the
                     // name is replaced, never followed
    OPEN_READ_REGULAR = 4, // read, refusing anything but a regular file
                           // (errno EINVAL), without blocking on a FIFO
};
// Open a file. OPEN_WRITE and OPEN_COPY start a safe write (see the top of
// this file). A file created anew gets mode 0666 masked by the umask, or,
// when `model` names an existing file, exactly that file's permission bits.
int sys_open(const char* name, int mode, const char* model = nullptr);
int sys_read(int h, char* buf, int n);        // bytes read, 0 at end, <0 failure
int sys_write(int h, const char* buf, int n); // bytes written, <0 failure
// Close; for a safe rewrite this flushes to disk and puts the new contents in
// place. 0 on success, -1 on failure (the old file is then untouched).
int sys_close(int h);
// Close a handle and drop a safe rewrite: the file stays as it was.
void sys_discard(int h);

int sys_delete_file(const char* name);            // 0 on success
int sys_same_file(const char* a, const char* b);  // 1 when both names lead to one file
int sys_rename(const char* from, const char* to); // 0 on success
int sys_chmod(const char* name, int perm);        // 0 on success

// Prepare a backup of the current contents of `path` before `path` is
// rewritten: a complete new backup is made beside `backup` under a temporary
// name, and replaces any older backup only when sys_keep_backup() is called
// after the write succeeded. A plain file that the write will replace by a
// new file gets a second name (the new text then replaces it under `path`
// only); a file that will be rewritten in place (several names, a directory
// we may not write, an owner we cannot give a new file...) or a symbolic link
// is copied. The backup is created exclusively, never through a link planted
// at its name, with permission bits no wider than the file's. 0 on success,
// -1 when no backup could be made (nothing is left behind).
int sys_make_backup(const char* path, const char* backup);
// Put the prepared backup in place under its name; 0, or -1 (it is dropped).
int sys_keep_backup();
// Drop the prepared backup after a failed write; an older backup stays.
void sys_drop_backup();

} // namespace mox
