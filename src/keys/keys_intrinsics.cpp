// keys/keys_intrinsics.cpp -- the keymap, dispatch and keyboard-macro
// intrinsics and variables of the table "Mox".
#include "keys/commands.h"
#include "keys/dispatch.h"
#include "keys/macro.h"
#include "edit/editcmds.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstring>
#include <string>

namespace mox {

using namespace qwel;

// The buffer's own keymap when it has one, else Global_Map; what_keymap, is_internal, which_key
// and get_key_function all look through this choice.
static Keymap* current_keymap() { return CBuf->keymap ? CBuf->keymap : Global_Map; }

// ---- bindings ----------------------------------------------------------------------

static void setkey_intrinsic(const char* fn, const char* keys) { keymap_define_by_name(keys, fn, Global_Map); }
// setkey and unsetkey always act on Global_Map, whatever keymap the current buffer uses; definekey
// and undefinekey take the keymap by name instead.
static void unsetkey_intrinsic(const char* keys) { keymap_undefine(keys, Global_Map); }

// The arguments come in script order: function name, key notation, then keymap name; an unknown
// keymap name reports an error and binds nothing.
static void definekey_intrinsic(const char* fn, const char* keys, const char* map) {
    Keymap* km = keymap_find(map);
    if (!km) { error("Unknown_Keymap"); return; }
    keymap_define_by_name(keys, fn, km);
}

static void undefinekey_intrinsic(const char* keys, const char* map) {
    Keymap* km = keymap_find(map);
    if (!km) { error("Unknown_Keymap"); return; }
    keymap_undefine(keys, km);
}

// ---- keymaps -------------------------------------------------------------------------

static void make_keymap_intrinsic(const char* name) {
    // The new keymap is created from Global_Map as its source; a null result from keymap_create is
    // reported as an error.
    if (!keymap_create(name, Global_Map)) error("Unable to create keymap.");
}

static void use_keymap_intrinsic(const char* name) {
    Keymap* km = keymap_find(name);
    if (!km) { error("Unknown keymap."); return; }
    // Only the current buffer's keymap changes; other buffers keep the keymap they had.
    CBuf->keymap = km;
}

// Returns the keymap's own name array, which holds at most KEYMAP_NAME_MAX characters.
static char* what_keymap_intrinsic() { return current_keymap()->name; }
static int keymap_p_intrinsic(const char* name) { return keymap_find(name) != nullptr; }

// ---- commands ---------------------------------------------------------------------------

static int is_internal_intrinsic(const char* name) {
    // The name is checked against the current keymap's command table, so the same name can be
    // internal in one keymap and not in another.
    return find_command(current_keymap()->commands, name) != nullptr;
}

static void call_intrinsic(const char* name) {
    if (!call_command(name)) error("Function does not exist!");
}

// Reading the prefix argument consumes it: the pointer is cleared, so with a prefix of 4 the first
// call returns 4 and a second call in the same command returns dflt.
static int prefix_argument_intrinsic(int dflt) {
    if (!Prefix_Argument) return dflt;
    int v = *Prefix_Argument;
    Prefix_Argument = nullptr;
    return v;
}

static void set_current_kbd_command_intrinsic(const char* s) {
    // At most 31 bytes are copied, so CURRENT_KBD_COMMAND must hold at least 32; memmove still
    // works when s overlaps the buffer itself.
    size_t n = strnlen(s, 31);
    memmove(CURRENT_KBD_COMMAND, s, n);
    CURRENT_KBD_COMMAND[n] = 0;
}


// ---- listing bindings -----------------------------------------------------------------------

// Calls visit for every bound sequence of km: first-level keys in byte order,
// a prefix key's chain in its order instead of the key itself.
template <typename Visit>
static void for_each_binding(Keymap* km, Visit visit) {
    // A first-level entry with a chain is a prefix key, so only the bound entries of its chain are
    // visited and the entry itself is skipped.
    for (int i = 0; i < 256; i++) {
        const Key_Entry* e = &km->table[i];
        if (!e->next) {
            if (e->kind != KEY_UNBOUND) visit(e);
            continue;
        }
        // Chain entries carry the whole sequence in keys, so visit can format them like
        // first-level entries.
        for (const Key_Entry* q = e->next; q; q = q->next)
            if (q->kind != KEY_UNBOUND) visit(q);
    }
}

// Each match pushes one notation string onto the interpreter stack, and the count is returned so
// the script knows how many to pop. When name is a command of the current keymap, command bindings
// to that function match; otherwise string bindings whose text equals name match.
static int which_key_intrinsic(const char* name) {
    Keymap* km = current_keymap();
    const Command* c = find_command(km->commands, name);
    int count = 0;
    for_each_binding(km, [&](const Key_Entry* e) {
        bool match = c ? e->kind == KEY_COMMAND && e->fn == c->fn
                       : e->kind == KEY_STRING && !strcmp(e->str, name);
        if (!match) return;
        push_string(format_key_sequence(e->keys));
        count++;
    });
    return count;
}

// Inserts one line per binding into the current buffer: the listing form of the keys, three tabs,
// then the command name or the bound string.
static void dump_bindings_intrinsic(const char* map) {
    Keymap* km = keymap_find(map);
    if (!km) { error("Keymap undefined."); return; }
    for_each_binding(km, [&](const Key_Entry* e) {
        insert_string(format_key_listing(e->keys));
        insert_string("\t\t\t");
        // A command whose function is not in km's table has no name and is listed with an empty
        // field.
        const char* what = e->kind == KEY_COMMAND ? command_name(km->commands, e->fn) : e->str;
        insert_string(what ? what : "");
        newline();
    });
}

// A null entry yields a single empty string; any other entry yields two values, an integer (1 for
// a command, 0 for a string) and then the name or string.
static void get_key_function_intrinsic() {
    const Key_Entry* e = read_binding();
    if (!e) {
        push_string("");
        return;
    }
    if (Keyboard_Quit && Error_Code == 2) {
        // The abort key itself was read: it is the answer, not a break.
        Keyboard_Quit = 0;
        Error_Code = 0;
    }
    if (e->kind == KEY_COMMAND) {
        // The name is looked up in the current keymap's commands; a function that has no name
        // there is pushed as "".
        const char* name = command_name(current_keymap()->commands, e->fn);
        push_integer(1);
        push_string(name ? name : "");
    } else {
        push_integer(0);
        push_string(e->str);
    }
}

// ---- macros --------------------------------------------------------------------------------

static void get_last_macro_intrinsic() {
    std::string s;
    // Nothing is pushed when last_macro_string fails, since it has already reported the error; the
    // length is passed so every byte of the string is kept.
    if (last_macro_string(&s)) push_nstring(s.data(), s.size());
}

// Binds the script names to the intrinsics above and to the key and macro variables; LAST_CHAR is
// writable, the other variables are read-only, and QWEL_END_TABLE closes the table.
NameEntry Mox_Keys_Intrinsics[] = {
    intrinsic<setkey_intrinsic>("setkey"),
    intrinsic<unsetkey_intrinsic>("unsetkey"),
    intrinsic<definekey_intrinsic>("definekey"),
    intrinsic<undefinekey_intrinsic>("undefinekey"),
    intrinsic<make_keymap_intrinsic>("make_keymap"),
    intrinsic<use_keymap_intrinsic>("use_keymap"),
    intrinsic<what_keymap_intrinsic>("what_keymap"),
    intrinsic<keymap_p_intrinsic>("keymap_p"),
    intrinsic<which_key_intrinsic>("which_key"),
    intrinsic<dump_bindings_intrinsic>("dump_bindings"),
    intrinsic<get_key_function_intrinsic>("get_key_function"),
    intrinsic<call_intrinsic>("call"),
    intrinsic<set_abort_char>("set_abort_char"),
    intrinsic<is_internal_intrinsic>("is_internal"),
    intrinsic<set_current_kbd_command_intrinsic>("set_current_kbd_command"),
    intrinsic<prefix_argument_intrinsic>("prefix_argument"),
    intrinsic<getkey>("getkey"),
    intrinsic<get_last_macro_intrinsic>("get_last_macro"),
    intrinsic<beep, VOID_TYPE>("beep"),
    variable("LAST_CHAR", &LAST_CHAR),
    read_only_variable("LASTKEY", LASTKEY),
    read_only_variable("CURRENT_KBD_COMMAND", CURRENT_KBD_COMMAND),
    read_only_variable("LAST_KBD_COMMAND", LAST_KBD_COMMAND),
    read_only_variable("DEFINING_MACRO", &DEFINING_MACRO),
    read_only_variable("EXECUTING_MACRO", &EXECUTING_MACRO),
    QWEL_END_TABLE,
};

} // namespace mox
