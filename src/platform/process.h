// platform/process.h -- running other programs, and the small system
// services scripts reach (time of day, random numbers, process id).
// The command-line rules live in process.cpp; starting and waiting for
// programs in posix/process_posix.cpp.
#pragma once
#include <string>
#include <vector>

namespace mox {

// ---- records --------------------------------------------------------------

// One redirection of a directly run command.
struct Redirection {
    int which;          // 1 standard output, 2 standard error, 3 both
    std::string target; // the file written
};

// A command text taken apart by run_command's rules.
struct ParsedCommand {
    bool direct;                 // "!": run the words without the shell
    std::vector<std::string> words;      // program and arguments (direct mode)
    std::vector<Redirection> redirects;  // direct mode only
    std::string text;            // shell mode: the text handed to "/bin/sh -c"
    int missing_target;          // streams of a redirection without a file name, or 0
};

// A program started with a pipe to or from the editor.
struct Process {
    int pid;   // the child, or -1
    int fd;    // our end of the pipe, or -1
};

// ---- operations -----------------------------------------------------------

// Take a command text apart (leading blanks, "!", "|", words, redirections).
ParsedCommand parse_command(const char* cmd);
// Run a command and wait for it: through "/bin/sh -c", or with a leading "!"
// (and no "|") directly with the designed redirections. The exit status, or
// -1 when it was not run (the reason goes through error()).
int run_command(const char* cmd);
// Run the interactive shell ($SHELL, else /bin/sh) and wait; its status.
int spawn_shell();

// Start "/bin/sh -c cmd" with a pipe: mode 'r' reads its standard output,
// 'w' writes its standard input. False when it could not be started.
bool open_process(const char* cmd, char mode, Process* p);
// Close our end of the pipe and wait for the command; its exit status.
int close_process(Process* p);

// The local time as the system's 24-character calendar text.
const char* sys_time();
// A pseudo-random integer in 0..n-1; seed -1 reseeds from the process id and
// the time, 0 keeps the sequence, any other value reseeds with it.
int sys_random(int seed, int n);
int sys_getpid();

// ---- this process ---------------------------------------------------------

// The directory holding the running program, ending in "/"; "" when unknown.
std::string program_directory(const char* argv0);
int stdin_is_terminal(); // 1 when standard input is a terminal
// From here on standard input reads the error stream's device, so that the
// keyboard still works after a piped standard input was read.
void take_stdin_from_stderr();

} // namespace mox
