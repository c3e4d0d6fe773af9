// main/library.h -- finding scripts in the library directories, and the
// reader through which a script file is read.
#pragma once
#include <cstdio>

namespace mox {

extern char MOX_ROOT[256];    // installation root; "" when none is known
extern char MOX_LIBRARY[256]; // comma-separated list of script directories

// An open script file. The loader reads it with read_line and closes it with
// close_library_file.
struct Library_File {
    FILE* fp;          // the open stream (4096-byte buffer)
    char path[256];    // the path that was opened
};

// Opens a script through the library search: tries each MOX_LIBRARY
// directory in turn, appends ".qw" (or ".qwc" when that is newer) to a name
// without extension; a name beginning with "." is used as given. Shows
// "loading PATH" unless BATCH is 2. Returns null when no file opens.
Library_File* open_library_file(const char* name);
// Reads one line (with its newline, if any) into buf, at most size-1 bytes,
// NUL-terminated; returns the number of bytes read, 0 at end of file.
int read_library_line(Library_File* f, char* buf, int size);
void close_library_file(Library_File* f);

// Finds MOX_ROOT and MOX_LIBRARY from the environment and the program path.
void find_library_directories(const char* argv0);

} // namespace mox
