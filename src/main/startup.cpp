// main/startup.cpp -- the steps of program start. main() calls them in order.
#include "main/startup.h"

#include "abbrev/abbrev.h"
#include "display/screen.h"
#include "display/syntax.h"
#include "display/window.h"
#include "edit/buflist.h"
#include "edit/editcmds.h"
#include "file/file_read.h"
#include "main/exit.h"
#include "main/library.h"
#include "platform/messages.h"
#include "main/qwel_glue.h"
#include "text/recovery.h"
#include "edit/xform.h"
#include "main/stubs.h"
#include "keys/keymap.h"
#include "mini/minibuf.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/utf8.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mox {

int MAIN_ARGC = 0;
std::vector<std::string> Main_Argv;
int IGNORE_USER_ABORT = 1;
int MAX_HITS = 300;

const char* command_line_argument(int n) {
    if (n < 0 || n >= static_cast<int>(Main_Argv.size())) return nullptr;
    return Main_Argv[static_cast<size_t>(n)].c_str();
}

void bind_layer_hooks() {
    bind_message_hooks();
    bind_window_hooks();
    Expand_Abbrev_Hook = expand_abbrev;
    Display_Hooks = {
        .macro_executing = [] { return EXECUTING_MACRO; },
        .macro_defining  = [] { return DEFINING_MACRO; },
        .prefix_pending  = prefix_argument_pending,
    };
    Mini_Command_Step = command_step;
    File_Hooks = {
        .ask_yes_no          = get_yes_no,
        .kill_buffer         = [](Buffer* b) { delbuf(b->name); },
        .set_previous_buffer = [](Buffer* b) { Previous_Buffer = b; },
        .show_current_buffer = [] { window_set_buffer(CBuf); },
    };
}

void set_word_characters() {
    define_word("0-9a-zA-Z\xBF-\xD6\xD8-\xDE\xE0-\xF6\xF8-\xFE");
}

// Options count only in the first argument position: "-secure" is removed
// (the program name takes its slot); "-batch" or "-script" stays as the first
// argument.
void parse_options(int& argc, char**& argv) {
    if (argc >= 2 && strcmp(argv[1], "-secure") == 0) {
        Secure_Mode = 1;
        argv[1] = argv[0];
        argv++;
        argc--;
    }
    if (argc >= 2) {
        if (strcmp(argv[1], "-batch") == 0) BATCH = 1;
        else if (strcmp(argv[1], "-script") == 0) BATCH = 2;
        if (BATCH) mox_enable_traceback();
    }
    if (BATCH == 0) check_command_line(argc, argv);
}

// ---- the interactive command line --------------------------------------------
// mox [+LINE[:COL]] FILE... ; "-" is standard input; "--" ends the options.
// The library's command_line_hook visits the files; here the vector is checked
// before the terminal is touched, so that --help, --version and a bad
// argument end the program with the screen untouched.

static const char usage_text[] =
    "Usage: mox [OPTION] [+LINE[:COL]] [FILE]...\n"
    "Edit each FILE; the first one is shown. A missing FILE is created when it\n"
    "is first saved. +LINE[:COL] puts the cursor at that line and column of the\n"
    "FILE that follows it. \"-\" edits standard input; \"--\" ends the options.\n"
    "\n"
    "Options (first argument only):\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "  -secure        refuse every way to run a shell (may precede the others)\n"
    "  -batch ARG...  run the library and ARG without a screen\n"
    "  -script FILE [ARG...]\n"
    "                 run the Qwel script FILE without a screen\n"
    "\n"
    "Files: $XDG_CONFIG_HOME/mox/init.qw (default ~/.config/mox/init.qw) is the\n"
    "user's own script. Environment: MOX_ROOT, MOX_LIBRARY. See mox(1).\n";

// "+LINE" or "+LINE:COL" with decimal numbers.
static bool is_position_argument(const char* s) {
    if (s[0] != '+') return false;
    const char* p = s + 1;
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    while (isdigit(static_cast<unsigned char>(*p))) p++;
    if (*p == ':') {
        p++;
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        while (isdigit(static_cast<unsigned char>(*p))) p++;
    }
    return *p == 0;
}

[[noreturn]] static void command_line_fault(const char* fmt, const char* arg) {
    fprintf(stderr, "mox: ");
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\nTry 'mox --help' for more information.\n");
    exit(2);
}

void check_command_line(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "--help") == 0) {
        fputs(usage_text, stdout);
        exit(fflush(stdout) == 0 ? 0 : 1);
    }
    if (argc >= 2 && strcmp(argv[1], "--version") == 0) {
        printf("mox %s\n", MOX_VERSION);
        exit(fflush(stdout) == 0 ? 0 : 1);
    }
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "--") == 0) return;
        if (a[0] == '+' && !is_position_argument(a))
            command_line_fault("bad position '%s' (expected +LINE or +LINE:COL)", a);
        if (a[0] == '-' && a[1] != 0) command_line_fault("unknown option '%s'", a);
    }
}

void install_signal_handlers_step() { install_signal_handlers(BATCH); }

void prepare_console_step() {
    choose_console_and_keyboard(BATCH);
    if (BATCH == 0) console_ops->prepare_console();
}

// A change of the terminal's size, or the terminal taken back after a stop:
// the display takes the size now and everything is drawn again.
static void screen_size_changed(int, int) {
    init_display(1);
    redraw();
    update(nullptr, 1, 0);
}

void init_keyboard_display_syntax() {
    init_utf8_mode();
    init_tty();
    init_display(1);
    init_default_syntax_table();
    Screen_Size_Hook = screen_size_changed;
}

void init_global_keymap_step() { init_global_keymap(); }

void create_first_buffer() {
    Buffer* b = make_buffer();
    if (!b) exit_error("main: Allocation Failure");
    CBuf = b;
    CLine = nullptr;
}

void name_first_buffer() {
    uniquely_name_buffer("*scratch*");
    CBuf->file[0] = 0;
    snprintf(CBuf->dir, sizeof CBuf->dir, "%s", get_cwd());
}

void init_interpreter_step() {
    if (!init_interpreter()) exit_error("Unable to initialize Qwel!");
}

void select_first_mode() { select_mode_from_file(); }

// Inserts everything read from fd at the point (used by the text-store benchmark).
void read_fd_into_buffer(int fd) {
    char buf[65536];
    int n;
    while ((n = sys_read(fd, buf, sizeof buf)) > 0) insert_text(buf, n);
}

void read_standard_input() {
    if (stdin_is_terminal()) return;
    Buffer* b = find_buffer("*stdin*");
    if (!b) {
        b = make_buffer();
        memcpy(b->dir, CBuf->dir, sizeof b->dir);
        select_buffer(b);
        uniquely_name_buffer("*stdin*");
    } else {
        select_buffer(b);
    }
    read_stream_into_buffer(0);
    // The last line of a buffer has no newline: text that ends in one gets
    // an empty last line.
    Line* last = CBuf->last_line;
    if (line_ends_in_newline(last)) {
        CLine = last;
        LineNum = Max_LineNum;
        add_line_after(1);
    }
    text_bob();
    // The keyboard keeps working: standard input now comes from the error
    // stream's device.
    take_stdin_from_stderr();
}

void give_first_line() {
    if (!CLine) {
        add_line_after(25);
        CBuf->line = CLine;
    }
}

void show_in_first_window() {
    Point = 0;
    window_set_buffer(CBuf);
}

void clear_screen_step() {
    if (BATCH == 0) console_ops->clear_screen();
}

void find_library(const char* argv0) { find_library_directories(argv0); }

void load_site_script() {
    mox_evalfile("site");
    // An error in the library, or in the user's own script that the library
    // loads last, has been reported (and stays on the message line until the
    // first screen update); the command line is still processed.
    if (Error_Code) Error_Code = 0;
}

void save_arguments(int argc, char** argv) {
    MAIN_ARGC = argc;
    Main_Argv.assign(argv, argv + argc);
}

void batch_settings() {
    if (BATCH) IGNORE_USER_ABORT = 0;
}

void hand_arguments_to_scripts() {
    if (BATCH == 2) {
        if (MAIN_ARGC > 2) mox_evalfile(Main_Argv[2].c_str());
    } else if (mox_is_defined("command_line_hook")) {
        mox_run_hook("command_line_hook");
        // Redefine the hook with an empty body so that it cannot run twice.
        mox_eval(".()command_line_hook");
    } else if (Error_Code == 0 && MAIN_ARGC > 2) {
        find_file(Main_Argv[2].c_str());
    }
}

void create_mini_map() {
    if (!make_mini_keymap()) exit_error("main: malloc error");
    Minibuffer->keymap = keymap_find("Mini_Map");
}

void run_or_end_batch() {
    if (BATCH == 0) main_loop();
    exit_error("Batch End with no exit");
}

} // namespace mox
