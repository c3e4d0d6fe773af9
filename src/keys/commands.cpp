// keys/commands.cpp -- the command table: every internal command by name.
#include "keys/commands.h"

#include "display/screen.h"
#include "display/syntax.h"
#include "display/window.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "file/file_read.h"
#include "file/file_write.h"
#include "keys/dispatch.h"
#include "keys/macro.h"
#include "main/exit.h"
#include "platform/messages.h"
#include "mini/minibuf.h"
#include "text/buffer.h"
#include "edit/buflist.h"
#include "text/region.h"
#include "text/undo.h"

namespace mox {

// Lists 61 named commands and ends with a null row that marks the end of the table.
// init_global_keymap gives this table to the global keymap as its command list, and call_command
// falls back to it when the current buffer has no keymap. Three names reach the prompting versions
// of their commands: "find_file", "insert_file" and "write_buffer" run find_file_cmd,
// insert_file_cmd and write_buffer_cmd, which read a file name in the minibuffer first. The rows
// are not strictly alphabetical; for example, "exit_mox" comes before "exit_mini". The array holds
// exactly COMMAND_COUNT + 1 rows, so adding a row means raising COMMAND_COUNT.
constexpr Command Command_Table[COMMAND_COUNT + 1] = {
    {"backward_delete_char", backward_delete_char},
    {"backward_delete_char_untabify", backward_delete_char_untabify},
    {"beep", beep},
    {"begin_macro", begin_macro},
    {"beg_of_buffer", beg_of_buffer},
    {"beg_of_line", beg_of_line},
    {"center_line", center_line},
    {"copy_region", copy_region},
    {"delete_char_cmd", delete_char_cmd},
    {"delete_window", delete_window},
    {"digit_arg", digit_arg},
    {"end_macro", end_macro},
    {"enlarge_window", enlarge_window},
    {"end_of_buffer", end_of_buffer},
    {"eol_cmd", eol_cmd},
    {"evaluate_cmd", evaluate_cmd},
    {"execute_macro", execute_macro},
    {"exchange", exchange},
    {"exit_mox", exit_mox},
    {"exit_mini", exit_mini},
    {"find_file", find_file_cmd},
    {"format_paragraph", format_paragraph},
    {"goto_match", goto_match},
    {"indent_line", indent_line},
    {"insert_file", insert_file_cmd},
    {"kbd_quit", kbd_quit},
    {"kill_buffer", kill_buffer},
    {"kill_line", kill_line},
    {"kill_region", kill_region},
    {"macro_query", macro_query},
    {"mark_spot", mark_spot},
    {"mini_complete", mini_complete},
    {"narrow", narrow},
    {"narrow_paragraph", narrow_paragraph},
    {"newline", newline},
    {"newline_and_indent", newline_and_indent},
    {"next_char_cmd", next_char_cmd},
    {"next_line_cmd", next_line_cmd},
    {"one_window", one_window},
    {"other_window", other_window},
    {"page_down", page_down},
    {"page_up", page_up},
    {"pop_spot", pop_spot},
    {"previous_char_cmd", previous_char_cmd},
    {"previous_line_cmd", previous_line_cmd},
    {"quoted_insert", quoted_insert},
    {"redraw", redraw},
    {"save_buffers", save_buffers},
    {"scroll_left", scroll_left},
    {"scroll_right", scroll_right},
    {"self_insert_cmd", self_insert_cmd},
    {"set_mark_cmd", set_mark_cmd},
    {"split_window", split_window},
    {"switch_to_buffer", switch_to_buffer},
    {"sys_spawn_cmd", sys_spawn_cmd},
    {"text_smart_quote", text_smart_quote},
    {"trim_whitespace", trim_whitespace},
    {"undo", undo},
    {"widen", widen},
    {"write_buffer", write_buffer_cmd},
    {"yank", yank},
    {nullptr, nullptr},
};

} // namespace mox
