// main/main.cpp -- the program's entry point: start-up as one list of steps.
#include "platform/messages.h"
#include "text/recovery.h"
#include "main/startup.h"

// The steps before the try run outside the start-up recovery point; from init_global_keymap_step
// through create_mini_map, a RecoveryJump ends the program with a fatal error, and
// run_or_end_batch runs only after all of them.
int main(int argc, char** argv) {
    using namespace mox;
    bind_layer_hooks();
    set_word_characters();
    parse_options(argc, argv);
    install_signal_handlers_step();
    prepare_console_step();
    init_keyboard_display_syntax();
    try { // the recovery point of start-up
        init_global_keymap_step();
        create_first_buffer();
        name_first_buffer();
        init_interpreter_step();
        select_first_mode();
        read_standard_input();
        give_first_line();
        show_in_first_window();
        clear_screen_step();
        // The library is located only after the interpreter and first buffer exist, and
        // load_site_script depends on it.
        find_library(argv[0]);
        load_site_script();
        save_arguments(argc, argv);
        batch_settings();
        hand_arguments_to_scripts();
        create_mini_map();
    } catch (const RecoveryJump&) {
        exit_error("main: Fatal Error");
    }
    run_or_end_batch();
}
