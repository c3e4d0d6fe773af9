// keys/macro.h -- the keyboard macro: keys recorded between begin_macro and
// end_macro in one 256-byte buffer, replayed through getkey by execute_macro.
#pragma once
#include <string>

namespace mox {

constexpr int MACRO_SIZE = 256; // keys a macro holds

extern int DEFINING_MACRO;  // 1 while keys are recorded
extern int EXECUTING_MACRO; // 1 while keys come from the macro buffer

// ---- hooks of the key reader ---------------------------------------------------

// A key read from the keyboard while defining; first: it begins a key sequence.
void macro_record_key(int c, bool first);
void macro_unrecord_key();     // the last recorded key is taken back (it will be read again)
// While executing: 1 and the next key (bytes 128..255 as -128..-1), or 0 when
// the replay has reached its end (it is then over).
int macro_next_key(int* c);
void macro_step_back();        // the last replayed key will be read again
// The flags taken when a macro started or stopped come back (the end of a
// minibuffer read); error() forgets them.
void restore_macro_flags();
void forget_macro_flags();

// ---- commands and the intrinsic ------------------------------------------------------

int begin_macro();
int end_macro();
int execute_macro();
int macro_query();
// The macro as a keyboard-macro string; false (after an error) when there is none.
bool last_macro_string(std::string* out);

} // namespace mox
