// edit/editcmds.h -- the commands that change text from the keyboard (typing,
// breaking lines, deleting, killing lines, indenting, trimming blanks, quoting
// a character, saving before exit) and the text intrinsics at the point.
#pragma once
#include <string>

namespace mox {

// ---- settings (script variables) ------------------------------------------

extern int WRAP;              // wrap column for typing in wrap mode and for filling (78)
extern int WRAP_INDENTS;      // non-zero: a wrapped line is indented with indent_line (0)
extern int KILL_LINE_FEATURE; // non-zero: kill_line at column 0 kills the whole line (1)
extern int BLINK;             // typing a closing bracket blinks its partner (1)
extern int C_INDENT;          // for the scripts' indentation modes (3)
extern int C_BRACE;           // (2)
extern int C_BRA_NEWLINE;     // (1)

// ---- indentation -----------------------------------------------------------

int line_indentation();      // column (from 0) of the first byte that is not a blank or TAB
void indent_line_to(int c);  // gives CLine that indentation; c < 0 only removes it

// Expands the abbreviation before the point ahead of a typed character in
// abbreviation mode; the abbreviation tables set it at start-up (null: no
// expansion). 1 when it expanded.
extern int (*Expand_Abbrev_Hook)(int ch);

// ---- typing fast paths -----------------------------------------------------

// Set by the direct typing and deleting paths when the screen row was patched
// in place; touch_line clears it and leaves the current window alone.
extern int In_Place_Change;
void insert_char_direct(int c); // ins(c) with a direct screen patch
void delete_char_direct();      // del() with a direct screen patch
int line_reaches_window_edge(); // end of CLine at column >= window width - 1

// ---- commands ---------------------------------------------------------------

int self_insert_cmd();
int set_mark_cmd(); // sets the mark at the point ("Mark Set." from the keys)
int newline();
int newline_and_indent();
int indent_line();
int delete_char_cmd();
int backward_delete_char();
int backward_delete_char_untabify();
int kill_line();
int trim_whitespace();
int eol_cmd();
int quoted_insert();
int save_buffers();

// ---- text intrinsics ---------------------------------------------------------

void insert_intrinsic(const char* s); // "insert": refuses a read-only buffer
int what_char();
std::string count_chars();
void setmode(const char* name, int modes);

// How save_buffers asks its question and writes a buffer. The defaults read a
// key from the keyboard layer and write through the file layer; the
// minibuffer's yes/no question replaces ask_again when it exists.
struct Save_Buffers_Ops {
    int (*read_answer)();                 // one key, no keymap
    int (*ask_again)(const char* prompt); // 1 yes, 0 no, else abort
    int (*write_buffer)();                // writes CBuf to its file; negative on failure
};
extern Save_Buffers_Ops Save_Ops;

} // namespace mox
