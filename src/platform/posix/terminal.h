// platform/posix/terminal.h -- what the terminal console and keyboard share:
// the terminal's file descriptor, its description, the modes to put back, and
// the signals that concern the terminal (size changes, suspension, crashes).
#pragma once
#include "platform/key_decoder.h"

#include <string>

namespace mox {

extern int Tty_Fd;       // the controlling terminal, read and written; -1 when there is none
extern bool Have_Terminfo; // the terminal's description was found (else ANSI/xterm forms are used)

// Opens the controlling terminal and reads its description; false when the
// program has no terminal.
bool open_terminal();
// Reads the description of terminal type term (fd: its terminal); false
// when there is none.
bool use_terminal_description(const char* term, int fd);
// A string capability of the terminal, or null.
const char* term_string(const char* cap);
int term_number(const char* cap); // -1 when absent
bool term_flag(const char* cap);
// A capability with two numeric parameters filled in ("" when absent).
std::string term_param(const char* cap, int a, int b);
// The terminal's own key strings into the decoder.
void decoder_load_terminfo(KeyDecoder* d);

// Writes all of s to the terminal (retrying short writes).
void term_write(const char* s, size_t n);

// What must be sent to put the screen back, kept for the exits that cannot
// run ordinary code (a crash signal): leave the alternate screen, show the
// cursor... Each part registers its own text, in the order they are undone.
enum RestorePart { RESTORE_KEYBOARD, RESTORE_CONSOLE, RESTORE_PARTS };
void set_restore_text(RestorePart part, const char* s); // null or "": nothing to undo
void set_setup_text(RestorePart part, const char* s);   // what sets that part up again
// The terminal modes as they were before raw mode and the raw modes; nulls
// when raw mode is off.
void set_saved_modes(const void* saved_termios, const void* raw_termios);
// Async-signal-safe: the registered texts and the saved modes go back now;
// and the raw modes and setup texts again.
void restore_terminal_now();
void retake_terminal_now();

// Signals: SIGWINCH (size changes), SIGTSTP/SIGCONT (suspension with the
// terminal put back and set up again) and the crash signals (the terminal put
// back before the default action).
void install_terminal_signals();
// Suspends the program as the shell's job control does (the terminal put
// back, then set up again and repainted on resume); 0 when it did, -1 when
// there is no terminal.
int suspend_to_shell();

// Leaves the alternate screen if the console was closed (the keyboard calls
// it when it gives the terminal back).
void console_leave_screen();

// The picture the console means the terminal to show (for tests).
const struct Grid& terminal_wanted_picture();

// Set when the terminal was given back and taken again (a resume): the screen
// must be sent whole at the next flush.
extern volatile int Term_Repaint;

} // namespace mox
