// keys/keymap.h -- keymaps: named tables that bind key sequences (one to
// twelve bytes) to internal commands or to strings, the registry of keymaps,
// and the key-sequence notation scripts write ("^X", "^[", "^@;").
#pragma once

namespace mox {

// ---- records --------------------------------------------------------------

using CommandFn = int (*)(); // an internal command: no arguments, 1 done, 0 or -1 failure

// One row of a command table; a table ends with a row whose name is null.
struct Command {
    const char* name;
    CommandFn fn;
};

constexpr int MAX_KEYMAPS = 30;     // registry slots, never freed
constexpr int KEYMAP_NAME_MAX = 8;  // longer names are cut
constexpr int MAX_SEQUENCE_KEYS = 12;

enum : unsigned char { KEY_UNBOUND = 0, KEY_STRING = 1, KEY_COMMAND = 2 };

struct Key_Entry {
    unsigned char keys[MAX_SEQUENCE_KEYS + 1]; // keys[0] = number of keys + 1, then the keys
    unsigned char kind;  // KEY_UNBOUND, KEY_STRING or KEY_COMMAND
    CommandFn fn;        // KEY_COMMAND: the command
    char* str;           // KEY_STRING: the string (owned by the keymap that stored it; copies share it)
    Key_Entry* next;     // first level: chain of the longer sequences beginning with this key,
                         // sorted by the keys after the first
};

struct Keymap {
    char name[KEYMAP_NAME_MAX + 1];
    Key_Entry* table;         // 256 first-level entries, indexed by the first key
    const Command* commands;  // the commands bindings by name may refer to
};

// ---- globals --------------------------------------------------------------

extern Keymap* Keymaps[MAX_KEYMAPS]; // the registry, filled from slot 0
extern int Keymap_Count;

// ---- notation ---------------------------------------------------------------

// Notation to keys: a length-prefixed key string (keys[0] = count + 1) in a
// static buffer overwritten by the next call. Sequences longer than
// MAX_SEQUENCE_KEYS are cut there; *too_long (when given) tells.
const unsigned char* parse_key_sequence(const char* notation, bool* too_long = nullptr);
// Keys to the notation of which_key: bytes below 32 as "^" and byte + 64.
const char* format_key_sequence(const unsigned char* keys);
// Keys to the listing form of dump_bindings ("DEL", "ESC", "SPACE", "TAB", "^X"), each
// key followed by one blank.
const char* format_key_listing(const unsigned char* keys);

// ---- operations -------------------------------------------------------------

// 0 done (also for an empty sequence), -2 inconsistent with an existing
// sequence, -1 out of memory.
int keymap_define(const char* notation, int kind, CommandFn fn, char* str, Keymap* km);
int keymap_define_keys(const unsigned char* keys, int kind, CommandFn fn, char* str, Keymap* km);
// Kind 2 when the keymap's commands have the name, else a string binding of a copy.
int keymap_define_by_name(const char* notation, const char* name, Keymap* km);
void keymap_undefine(const char* notation, Keymap* km);
void keymap_undefine_keys(const unsigned char* keys, Keymap* km);
// Reads one key sequence with read_key and returns its entry (maybe unbound),
// or null. A first key below -128 from the reader ends the lookup with null.
Key_Entry* keymap_lookup(Keymap* km, int (*read_key)());
Keymap* keymap_create(const char* name, Keymap* source);
Keymap* keymap_find(const char* name);

// The command of that exact name in a command table, or null.
const Command* find_command(const Command* table, const char* name);
// The name of a command's function in a table, or null.
const char* command_name(const Command* table, CommandFn fn);

} // namespace mox
