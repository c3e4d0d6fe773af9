// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "platform/files.h"

#include "display/window.h"
#include "platform/messages.h"
#include "text/buffer.h"

#include <cstdio>


namespace mox {

static int screen_image = 0;

void init_display(int) { screen_image = 1; }
void reset_display() {}
int display_exists() { return screen_image; }
void update(Line*, int, int) {}
void show_message_now() {}
void init_default_syntax_table() {}
void touch_screen_rows(int, int, int) {}
Line* screen_row_line(int) { return nullptr; }
// Without a screen image the window's top mark stands for its first row: it
// stays while CLine is within the window's rows below it, else CLine is centred.
Line* top_line_for_window() {
    if (!MWindow) return CLine;
    int rows = MWindow->rows;
    if (rows <= 1) return CLine;
    Line* l = CLine;
    for (int i = 0; i < rows && l; i++) {
        if (l == MWindow->top_mark.line) return l;
        if (l == CBuf->first_line) break;
        l = l->prev;
    }
    l = CLine;
    for (int i = 0; i < (rows - 1) / 2 && l->prev && l != CBuf->first_line; i++) l = l->prev;
    return l;
}
int redraw() {
    touch_all_windows();
    return 0;
}
void note_cell_inserted(int) {}
void note_cell_deleted() {}

int EXECUTING_MACRO = 0;
int DEFINING_MACRO = 0;
void init_global_keymap() {}
int make_mini_keymap() { return 1; }
void stop_keyboard_macros() { EXECUTING_MACRO = 0; DEFINING_MACRO = 0; }
void clear_prefix_argument() {}
int prefix_argument_pending() { return 0; }
int dispatching_key_command() { return 0; }
void clear_macro_string_input() {}
// Until keys are read for real: one byte of input is one command; the end
// of input ends the program, so an interactive run cannot spin.
void quit_mox_from_stub();
int dispatch_one_command() {
    unsigned char c;
    if (sys_read(0, reinterpret_cast<char*>(&c), 1) != 1) quit_mox_from_stub();
    return 0;
}
int last_command_was_self_insert() { return 0; }

int LAST_CHAR = 0;
const void* Last_Command_Function = nullptr;
int* Prefix_Argument = nullptr;
int Sequence_Pending = 0;
int getkey() { return read_key(); }
void beep() {}


void refresh_window_record() {}

void restore_saved_macro_flags() {}
static const char* const Command_Names[] = {
    "backward_delete_char", "backward_delete_char_untabify", "beep", "begin_macro", "beg_of_buffer",
    "beg_of_line", "center_line", "copy_region", "delete_char_cmd", "delete_window", "digit_arg",
    "end_macro", "enlarge_window", "end_of_buffer", "eol_cmd", "evaluate_cmd", "execute_macro",
    "exchange", "exit_mox", "exit_mini", "find_file", "format_paragraph", "goto_match", "indent_line",
    "insert_file", "kbd_quit", "kill_buffer", "kill_line", "kill_region", "macro_query", "mark_spot",
    "mini_complete", "narrow", "narrow_paragraph", "newline", "newline_and_indent", "next_char_cmd",
    "next_line_cmd", "one_window", "other_window", "page_down", "page_up", "pop_spot",
    "previous_char_cmd", "previous_line_cmd", "quoted_insert", "redraw", "save_buffers", "scroll_left",
    "scroll_right", "self_insert_cmd", "set_mark_cmd", "split_window", "switch_to_buffer",
    "sys_spawn_cmd", "text_smart_quote", "trim_whitespace", "undo", "widen", "write_buffer", "yank",
};
int command_table_size() { return static_cast<int>(sizeof Command_Names / sizeof Command_Names[0]); }
const char* command_table_name(int i) { return i >= 0 && i < command_table_size() ? Command_Names[i] : nullptr; }

} // namespace mox

namespace mox {
int message_line_showing() { return 0; }
}
