// file/file_commands.cpp -- the commands that read a file name in the
// minibuffer (with file-name completion, the current buffer's directory
// offered as the text to edit): find_file, insert_file, write_buffer.
#include "file/file_read.h"
#include "file/file_write.h"
#include "platform/messages.h"
#include "platform/files.h"
#include "text/buffer.h"
#include "text/prompt.h"

#include <cstdlib>

namespace mox {

// The name typed, malloc'd; null when the read was aborted.
static char* read_file_name(const char* prompt) {
    Prompt_Ops.set_completion(find_first_file, find_next_file);
    return Prompt_Ops.read(prompt, nullptr, CBuf->dir);
}

int find_file_cmd() {
    char* name = read_file_name("Find file:");
    if (!name) return 0;
    int r = find_file(name);
    free(name);
    return r;
}

int insert_file_cmd() {
    if (refuse_read_only(CBuf)) return 0;
    char* name = read_file_name("Insert file:");
    if (!name) return 0;
    int r = insert_file_cmd_with(name);
    free(name);
    return r;
}

int write_buffer_cmd() {
    char* name = read_file_name("Write to file:");
    if (!name) return 0;
    write_buffer(name);
    free(name);
    return 1;
}

} // namespace mox
