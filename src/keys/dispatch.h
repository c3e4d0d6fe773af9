// keys/dispatch.h -- reading key sequences (getkey, with the echo of an
// unfinished sequence and the keyboard-macro hooks), running their bindings
// with the prefix argument, the default "global" keymap and "Mini_Map", the
// abort character, and the commands beep, kbd_quit and digit_arg.
#pragma once
#include "keys/keymap.h"

namespace mox {

// ---- dispatch state -----------------------------------------------------------

constexpr int KEY_SEQUENCE_MAX = 13; // keys held in Key_Sequence_Buffer; one more empties it

extern unsigned char Key_Sequence_Buffer[KEY_SEQUENCE_MAX + 1]; // keys of the sequence being read
extern int Key_Sequence_Length;       // keys in Key_Sequence_Buffer
extern char LASTKEY[KEY_SEQUENCE_MAX + 1]; // keys of the last complete sequence, as a string
extern int LAST_CHAR;                 // the last key byte read by keymap_lookup
extern char CURRENT_KBD_COMMAND[32];  // the binding running: its string, or LASTKEY for a command
extern char LAST_KBD_COMMAND[32];     // CURRENT_KBD_COMMAND before the running binding started
extern const void* Last_Command_Function; // target of the last executed binding (a command's function or a string)
extern int* Prefix_Argument;          // the repeat count for the next command, or null
extern int Sequence_Pending;          // set while the later keys of a sequence are awaited
extern int Echo_Shown;                // the unfinished sequence has been echoed
extern const char* Macro_String_Input;// read position in a macro-string binding, or null
extern Keymap* Global_Map;            // "global"

// ---- reading and running keys ---------------------------------------------------

int getkey();
// The key getkey read last goes back to where it came from (the keyboard, the
// macro being replayed or the macro string), to be read again.
void give_back_key(int c);                  // next key: macro string, keyboard macro, or the keyboard
int dispatch_one_command();    // 1 when a binding ran, 0 when the sequence was unbound
int execute_binding(const Key_Entry* e); // a command's result, or 1 for a string
// Reads one key sequence through the current buffer's keymap for a script
// (get_key_function) and sets LASTKEY: its bound entry, or null.
const Key_Entry* read_binding();
// Runs the command of that exact name from the current keymap's table as a
// script asks (call): 0 when no such command exists.
int call_command(const char* name);

void clear_prefix_argument();
int prefix_argument_pending();     // a repeat count waits for the next command
int dispatching_key_command();     // the dispatcher runs a key's internal command right now
void clear_macro_string_input();
int last_command_was_self_insert();
// error(): keyboard macros stop, pending macro-string input and the prefix argument go.
void stop_keyboard_macros();

// ---- keymaps made at start-up ------------------------------------------------------

void init_global_keymap();  // "global" with its default bindings; fatal on failure
int make_mini_keymap();     // "Mini_Map"; 0 on allocation failure
// Makes control character c the abort key in the keyboard and every keymap.
void set_abort_char(int c);

// ---- commands ------------------------------------------------------------------------

int beep();
int kbd_quit();
int digit_arg();

} // namespace mox
