// main/startup.h -- the steps of program start, in the order main() runs
// them, the command-line state kept for scripts, and the main loop.
#pragma once
#include <string>
#include <vector>

namespace mox {

extern int MAIN_ARGC;                     // arguments after option processing, program name included
extern std::vector<std::string> Main_Argv; // the argument vector after option processing
extern int IGNORE_USER_ABORT;             // default 1; 0 in batch modes
extern int MAX_HITS;                      // changes before an autosave, default 300

// Argument n of the saved vector, or null when n is out of range.
const char* command_line_argument(int n);

// ---- start-up steps --------------------------------------------------------
void bind_layer_hooks();                   // the hooks through which lower layers call upward
void set_word_characters();
void parse_options(int& argc, char**& argv); // -secure, then -batch or -script
// The interactive command line: --help and --version print and exit 0; a bad
// option or position prints an error and exits 2.
void check_command_line(int argc, char** argv);
void install_signal_handlers_step();
void prepare_console_step();
void init_keyboard_display_syntax();
void init_global_keymap_step();
void create_first_buffer();                // "*scratch*" as CBuf, CLine null
void name_first_buffer();
void init_interpreter_step();
void select_first_mode();
void read_standard_input();                // "*stdin*" when stdin is not a terminal
void give_first_line();
void show_in_first_window();
void clear_screen_step();
void find_library(const char* argv0);
void load_site_script();
void save_arguments(int argc, char** argv);
void batch_settings();
void hand_arguments_to_scripts();
void create_mini_map();
[[noreturn]] void run_or_end_batch();

// Reads everything from fd into the current buffer at the point.
void read_fd_into_buffer(int fd);

// ---- the main loop ---------------------------------------------------------
[[noreturn]] void main_loop();
void command_step(); // one key sequence read and dispatched

} // namespace mox
