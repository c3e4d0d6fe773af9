// edit/motion.h -- moving the editing point: the primitive motions (also
// script intrinsics; they never report errors), display columns, character
// skipping, and the keyboard motion commands with their goal column.
#pragma once
#include <string>

namespace mox {

// ---- state -----------------------------------------------------------------

extern int Goal_Column;       // display column vertical motion keeps (from 1)
extern int DISPLAY_EIGHT_BIT; // bytes from max(this, 128) show as themselves when > 0
extern int MOX_CSI;           // when > 0, byte (MOX_CSI & 255) is shown with the next byte
extern int Current_Column;    // the last column what_column computed
// Up and Down while the minibuffer reads (its answer history), set by the
// minibuffer; dir -1 older, +1 newer.
extern int (*Mini_Line_Motion)(int dir);
// The prompt shown before the minibuffer's text on the message line (set by
// the minibuffer while it reads); its width counts in that window's columns.
extern std::string Mini_Prompt;
int prompt_columns();

// ---- display columns -------------------------------------------------------

// Display class of byte c (0: hidden with the next byte, 1..3: columns taken;
// class 2 for a TAB means "to the next tab stop"). The table is rebuilt when
// the settings it was built from change.
int byte_display_class(int c);
int display_byte_class(int c);
const unsigned char* display_width_table(); // the classes of all 256 bytes, up to date   // the same, but under UTF8_MODE a byte from 128 is never shown as itself
// The column after the character at d[*i] that starts at column col; *i moves
// onto the character's last byte.
int column_after(const unsigned char* d, int* i, int len, int col);
// How many bytes from d[i] on (before end) are printable ASCII shown one
// column wide each; long lines are counted eight bytes at a time.
int plain_run(const unsigned char* d, int i, int end);
int what_column();               // display column of Point, from 1
int char_length_at_point();      // bytes of the character at Point (utf8_length_at)
int char_length_before_point();  // bytes of the character before Point (utf8_length_before)
void point_to_column(int col);   // Point onto the byte at that column of CLine
int goto_column_best_try(int c); // column c, or the end of a shorter line; the column reached
void goto_column(int c);         // column c, padding a short line with whitespace
void whitespace(int n);          // TABs and blanks spanning n columns

// ---- primitive motions -----------------------------------------------------

void bob();
void eob();
void bol();
void eol();
int bobp();
int eobp();
int bolp();
int eolp();
int up(int n);      // lines moved
int down(int n);
int left(int n);    // characters moved (a line break counts as one)
int right(int n);

// ---- character sets and skipping -------------------------------------------

// A 256-entry membership table built from a set such as "a-z_" or "^ \t".
struct Char_Set {
    unsigned char in[256];
};
// Sets of skip_chars: ranges with "-", a leading "^" for the complement (the
// newline is then never a member), a leading "\" dropped.
void parse_char_set(const char* chars, Char_Set* set);
void skip_char_set(const Char_Set* set);   // forward, across lines
void bskip_char_set(const Char_Set* set);  // backward, across lines
void skip_white();
void skip_chars(const char* chars);
void bskip_chars(const char* chars);
int looking_at(const char* s);
int buffer_visible(const char* name);

// ---- commands ---------------------------------------------------------------

int beg_of_buffer();
int end_of_buffer();
int beg_of_line();
int previous_char_cmd();
int next_char_cmd();
int previous_line_cmd();
int next_line_cmd();
int page_up();
int page_down();
int scroll_left();
int scroll_right();

} // namespace mox
