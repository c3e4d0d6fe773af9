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

// Found: the text is pushed, then 1 (on top of it); else 0 alone.
static int get_doc_string_intrinsic(const char* name, const char* docfile) {
    // get_doc_string fills text with a strdup'd copy; the copy is handed to push_malloced_string
    // and is not freed here. An empty name, a doc file that can't be opened or no matching line
    // gives 0 alone.
    char* text = nullptr;
    if (!get_doc_string(name, docfile, &text)) return 0;
    push_malloced_string(text);
    return 1;
}

// mox::mkdir and mox::rmdir are written in full so that these names refer to the namespace's
// functions and not to any global function of the same name. ADD_NEWLINE is bound by address, so
// scripts read and set the variable itself.
NameEntry Mox_File_Intrinsics[] = {
    intrinsic<find_file>("find_file"),
    intrinsic<read_file>("read_file"),
    intrinsic<insert_file>("insert_file"),
    intrinsic<file_status>("file_status"),
    intrinsic<file_time_compare>("file_time_compare"),
    intrinsic<set_file_translation>("set_file_translation"),
    intrinsic<filechgondsk>("filechgondsk"),
    intrinsic<get_doc_string_intrinsic>("get_doc_string"),
    intrinsic<write_buffer>("write_buffer"),
    intrinsic<append_region_to_file>("append_region_to_file"),
    intrinsic<write_region_to_file>("write_region_to_file"),
    intrinsic<autosave>("autosave"),
    intrinsic<autosaveall>("autosaveall"),
    intrinsic<rename_file>("rename_file"),
    intrinsic<delete_file>("delete_file"),
    intrinsic<mox::mkdir>("mkdir"),
    intrinsic<mox::rmdir>("rmdir"),
    intrinsic<change_default_dir>("change_default_dir"),
    intrinsic<extract_filename>("extract_filename"),
    intrinsic<expand_filename>("expand_filename"),
    intrinsic<msdos_fixup_dirspec>("msdos_fixup_dirspec"),
    intrinsic<IsHPFSFileSystem>("IsHPFSFileSystem"),
    intrinsic<sys_time>("time"),
    intrinsic<sys_getpid>("getpid"),
    intrinsic<sys_random>("random"),
    intrinsic<run_shell_cmd>("run_shell_cmd"),
    intrinsic<pipe_region>("pipe_region"),
    variable("ADD_NEWLINE", &ADD_NEWLINE),
    QWEL_END_TABLE,
};

} // namespace mox
