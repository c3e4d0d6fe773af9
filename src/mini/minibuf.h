// mini/minibuf.h -- the minibuffer: every question the editor asks is read on
// the message line. A read links the message-line window into the window
// ring, makes the buffer " <mini>" current and runs the ordinary command step
// with its keymap "Mini_Map" until exit_mini or the abort key.
#pragma once
#include <string>

namespace mox {

struct Buffer;

// ---- globals ---------------------------------------------------------------

extern Buffer* Minibuffer;     // " <mini>", made at start-up; Mini_Buffer points to it during a read
extern int MINIBUFFER_ACTIVE;  // 1 while a read is active (read-only to scripts)
// One command of a read: the main loop's command step through the current
// buffer's keymap, set at start-up (tests put a scripted step here); no read
// is made without it.
extern void (*Mini_Command_Step)();

// ---- start-up --------------------------------------------------------------

// Makes " <mini>" and the message-line window, and hands the lower layers
// their way to ask questions. Once, after the interpreter has started.
void init_minibuffer();

// ---- reads -----------------------------------------------------------------

std::string minibuffer_text();                      // the whole text of " <mini>" (newlines are text)
void set_minibuffer_text(const char* s, size_t n);  // replaces it; " <mini>" must be current

// Reads a line: the prompt (followed by one blank), then "(default: %s) "
// for a non-empty default; initial is the text offered for editing. The
// answer is malloc'd (the default when the line is left empty), *len gets its
// length when len is given. Null when aborted or when a read is already
// active. The completion functions of set_completion_functions are used by
// this read and forgotten when it ends.
char* read_from_minibuffer(const char* prompt, const char* dflt, const char* initial, int* len = nullptr);
// The completion source of the next read: each takes a 256-byte text holding
// the prefix and writes a candidate into it; 1 with a candidate, 0 at the end.
void set_completion_functions(int (*first)(char*), int (*next)(char*));
int get_yes_no(const char* question); // 1 "yes", 0 "no", -1 aborted

// ---- commands ----------------------------------------------------------------

int exit_mini();     // Return: ends the read (closes the completion list); 0
int mini_complete(); // TAB and space: complete, list, cycle
int evaluate_cmd();  // "Qwel>": evaluates the line read

// ---- script operations -------------------------------------------------------

void read_mini(const char* prompt, const char* dflt, const char* initial); // pushes the text, "" when aborted
// Pushes the text read (nothing when aborted). type: 'f' files (expanded),
// 'b' buffers, 'F' commands and registered names, 's' the comma-separated
// list taken from the stack, anything else no completion.
void read_with_completion(const char* prompt, const char* dflt, const char* initial, int type);
void evalbuffer();                     // evaluates CBuf as Qwel, line by line
// pop2buf, giving the name of the buffer the window showed before (null
// when the name is empty); " <mini>" selects the message-line window.
const char* pop2buf_whatbuf(const char* name);

} // namespace mox
