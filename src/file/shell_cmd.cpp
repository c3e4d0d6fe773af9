// file/shell_cmd.cpp -- run_shell_cmd and pipe_region: a command started
// through the shell with a pipe, read through a Line_Reader or fed the
// region through the region writer.
#include "file/shell_cmd.h"

#include "file/file_read.h"
#include "file/file_write.h"
#include "file/line_reader.h"
#include "platform/messages.h"
#include "platform/process.h"

namespace mox {

int run_shell_cmd(const char* command) {
    if (Secure_Mode) { error("Access denied."); return -1; }
    Process p;
    if (!open_process(command, 'r', &p)) { error("Unable to open process."); return -1; }
    // The command is waited for however the insertion ends.
    struct Waiter { Process* p; ~Waiter() { close_process(p); } } waiter{&p};
    // Binary mode: no carriage return is taken out of the command's output.
    Line_Reader* r = make_reader(p.fd, 0, 2);
    if (!r) {
        error("Malloc Error.");
    } else {
        Reader_Freer owner{r};
        insert_from_reader(r);
    }
    return close_process(&p);
}

int pipe_region(const char* command) {
    if (Secure_Mode) { error("Access denied."); return -1; }
    Process p;
    if (!open_process(command, 'w', &p)) { error("Unable to open process."); return -1; }
    if (write_region_to_handle(p.fd) == -1) error("pipe_region: write failed");
    return close_process(&p);
}

} // namespace mox
