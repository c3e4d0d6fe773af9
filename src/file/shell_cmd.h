// file/shell_cmd.h -- shell commands with a pipe to or from the current
// buffer: a command's output inserted at the point, the region written to a
// command's input.
#pragma once

namespace mox {

// Run the command through the shell and insert its standard output at the
// point; the command's exit status, or -1.
int run_shell_cmd(const char* command);
// Run the command through the shell with the region on its standard input;
// the command's exit status, or -1.
int pipe_region(const char* command);

} // namespace mox
