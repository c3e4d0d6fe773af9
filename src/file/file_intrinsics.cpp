// file/file_intrinsics.cpp -- the file, directory, process and shell-command
// intrinsics of the table "Mox", and the variable ADD_NEWLINE.
#include "qwel/qwel.h"
#include "file/file_read.h"
#include "file/file_write.h"
#include "file/shell_cmd.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cstdlib>

namespace mox {

using namespace qwel;

// ---- reading and file information -------------------------------------------

static int find_file_intrinsic(char* name) { return find_file(name); }
static int read_file_intrinsic(char* name) { return read_file(name); }
static int insert_file_intrinsic(char* name) { return insert_file(name); }
static int file_status_intrinsic(char* name) { return file_status(name); }
static int file_time_compare_intrinsic(char* a, char* b) { return file_time_compare(a, b); }
static void set_file_translation_intrinsic(int* n) { set_file_translation(*n); }
static int filechgondsk_intrinsic(char* name) { return filechgondsk(name); }

// Found: the text is pushed, then 1 (on top of it); else 0 alone.
static int get_doc_string_intrinsic(char* name, char* docfile) {
    char* text = nullptr;
    if (!get_doc_string(name, docfile, &text)) return 0;
    push_malloced_string(text);
    return 1;
}

// ---- writing ----------------------------------------------------------------

static int write_buffer_intrinsic(char* name) { return write_buffer(name); }
static int append_region_intrinsic(char* name) { return append_region_to_file(name); }
static int write_region_intrinsic(char* name) { return write_region_to_file(name); }
static void autosave_intrinsic() { autosave(); }
static void autosaveall_intrinsic() { autosaveall(); }
static int rename_file_intrinsic(char* from, char* to) { return rename_file(from, to); }
static int delete_file_intrinsic(char* name) { return delete_file(name); }

// ---- names, directories and the system ----------------------------------------

static int mkdir_intrinsic(char* dir) { return mox::mkdir(dir); }
static int rmdir_intrinsic(char* dir) { return mox::rmdir(dir); }
static int change_default_dir_intrinsic(char* dir) { return change_default_dir(dir); }
static char* extract_filename_intrinsic(char* name) { return const_cast<char*>(extract_filename(name)); }
static char* expand_filename_intrinsic(char* name) { return const_cast<char*>(expand_filename(name)); }
static char* msdos_fixup_dirspec_intrinsic(char* dir) { return const_cast<char*>(msdos_fixup_dirspec(dir)); }
static int is_hpfs_intrinsic(char* path) { return IsHPFSFileSystem(path); }
static char* time_intrinsic() { return const_cast<char*>(sys_time()); }
static int getpid_intrinsic() { return sys_getpid(); }
static int random_intrinsic(int* seed, int* n) { return sys_random(*seed, *n); }

// ---- shell commands -------------------------------------------------------------

static int run_shell_cmd_intrinsic(char* command) { return run_shell_cmd(command); }
static int pipe_region_intrinsic(char* command) { return pipe_region(command); }

NameEntry Mox_File_Intrinsics[] = {
    QWEL_INTRINSIC("find_file", find_file_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("read_file", read_file_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("insert_file", insert_file_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("file_status", file_status_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("file_time_compare", file_time_compare_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("set_file_translation", set_file_translation_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("filechgondsk", filechgondsk_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("get_doc_string", get_doc_string_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("write_buffer", write_buffer_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("append_region_to_file", append_region_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("write_region_to_file", write_region_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("autosave", autosave_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("autosaveall", autosaveall_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("rename_file", rename_file_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("delete_file", delete_file_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("mkdir", mkdir_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("rmdir", rmdir_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("change_default_dir", change_default_dir_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("extract_filename", extract_filename_intrinsic, 1, STRING_TYPE),
    QWEL_INTRINSIC("expand_filename", expand_filename_intrinsic, 1, STRING_TYPE),
    QWEL_INTRINSIC("msdos_fixup_dirspec", msdos_fixup_dirspec_intrinsic, 1, STRING_TYPE),
    QWEL_INTRINSIC("IsHPFSFileSystem", is_hpfs_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("time", time_intrinsic, 0, STRING_TYPE),
    QWEL_INTRINSIC("getpid", getpid_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("random", random_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("run_shell_cmd", run_shell_cmd_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("pipe_region", pipe_region_intrinsic, 1, INT_TYPE),
    QWEL_VARIABLE("ADD_NEWLINE", &ADD_NEWLINE, INT_TYPE, false),
    QWEL_END_TABLE,
};

} // namespace mox
