// keys/dispatch.cpp -- the key reader with its echo and macro hooks, one key
// sequence to one binding (with the prefix argument's repeat), the four kinds
// of string binding, the default keymaps, the abort key, and the commands
// beep, kbd_quit and digit_arg.
#include "keys/dispatch.h"

#include "display/screen.h"
#include "display/syntax.h"
#include "display/window.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "file/file_read.h"
#include "file/file_write.h"
#include "keys/commands.h"
#include "keys/macro.h"
#include "main/exit.h"
#include "platform/messages.h"
#include "mini/minibuf.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "edit/buflist.h"
#include "text/insdel.h"
#include "text/region.h"
#include "text/undo.h"

#include <cstring>
#include <string>

namespace mox {

unsigned char Key_Sequence_Buffer[KEY_SEQUENCE_MAX + 1];
int Key_Sequence_Length = 0;
char LASTKEY[KEY_SEQUENCE_MAX + 1];
int LAST_CHAR = 0;
char CURRENT_KBD_COMMAND[32];
char LAST_KBD_COMMAND[32];
const void* Last_Command_Function = nullptr;
int* Prefix_Argument = nullptr;
int Sequence_Pending = 0;
int Echo_Shown = 0;
const char* Macro_String_Input = nullptr;
Keymap* Global_Map = nullptr;

static int Last_Key_Count = 0;      // keys of the last complete sequence (set_lastkey)
static int Macro_String_Depth = 0;  // nested macro-string bindings running
static int Dispatching = 0;         // a key's internal command is running
static int Dispatch_Depth = 0;      // dispatch_one_command calls running
static int Prefix_Value = 0;        // the storage Prefix_Argument points to after digit_arg

// Where the last key came from, so that digit_arg can give it back there.
enum KeySource { FROM_KEYBOARD, FROM_STRING, FROM_MACRO };
static KeySource Last_Key_Source = FROM_KEYBOARD;
static const char* Macro_String_Before = nullptr; // Macro_String_Input before the last key

// Pasted text waiting for the dispatcher, taken when the paste key was read.
static std::string Pasted_Text;
static bool Paste_Waiting = false;
constexpr int KEY_PASTED = -1000; // what the dispatcher's reader returns for the paste key

static void copy_command_name(char* dst, const char* s) {
    size_t n = strlen(s);
    if (n > 31) n = 31;
    memmove(dst, s, n);
    dst[n] = 0;
}

// ---- reading keys ---------------------------------------------------------------

// The next key of a keyboard-macro string: "^c" is c - 64 ("^?" 127), "\c" is
// c; a last "^" or "\" stands for itself.
static int next_string_key() {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(Macro_String_Input);
    Macro_String_Before = Macro_String_Input;
    int c = *s++;
    if ((c == '^' || c == '\\') && *s) {
        int d = *s++;
        if (c == '\\') c = d;
        else c = d == '?' ? 127 : (d - 64) & 0xFF;
    }
    Macro_String_Input = *s ? reinterpret_cast<const char*>(s) : nullptr;
    Last_Key_Source = FROM_STRING;
    return c;
}

// Shows the keys of the unfinished sequence, as raw bytes, followed by "-".
static void echo_sequence() {
    char text[KEY_SEQUENCE_MAX + 1];
    memcpy(text, Key_Sequence_Buffer, Key_Sequence_Length);
    text[Key_Sequence_Length] = 0;
    message(text);
    size_t n = strlen(MESSAGE_BUFFER);
    if (n < sizeof MESSAGE_BUFFER - 1) {
        MESSAGE_BUFFER[n] = '-';
        MESSAGE_BUFFER[n + 1] = 0;
    }
    int* saved = Prefix_Argument;
    Prefix_Argument = nullptr;
    update(nullptr, 0, 0);
    Prefix_Argument = saved;
    message(" "); // cleared at the following update
    Echo_Shown = 1;
}

int getkey() {
    if (Macro_String_Input) return next_string_key();
    if (EXECUTING_MACRO) {
        int c;
        if (macro_next_key(&c)) {
            Last_Key_Source = FROM_MACRO;
            return c;
        }
    }
    // There is no message line to echo on in the batch modes.
    if (Error_Code == 0 && Sequence_Pending && !BATCH) {
        if (Echo_Shown && Key_Sequence_Length > 0) echo_sequence();
        else if (!input_pending(10)) echo_sequence();
    } else Echo_Shown = 0;
    int c = read_key();
    Last_Key_Source = FROM_KEYBOARD;
    if (Key_Sequence_Length < KEY_SEQUENCE_MAX) Key_Sequence_Buffer[Key_Sequence_Length++] = static_cast<unsigned char>(c);
    else Key_Sequence_Length = 0;
    if (DEFINING_MACRO) macro_record_key(c, Key_Sequence_Length == 1);
    return c;
}

// The dispatcher's reader: the first key of a sequence may be the paste key,
// whose text is then taken instead of a binding.
static int Reading_First_Key = 0;
static int dispatch_getkey() {
    int c = getkey();
    if (!Reading_First_Key) return c;
    Reading_First_Key = 0;
    if (c != PASTE_KEY_0 || Last_Key_Source != FROM_KEYBOARD || BATCH || !input_pending(0)) return c;
    int d = read_key();
    if (d == PASTE_KEY_1 && take_paste(&Pasted_Text)) {
        if (DEFINING_MACRO) macro_unrecord_key();
        Key_Sequence_Length = 0;
        Paste_Waiting = true;
        return KEY_PASTED;
    }
    ungetkey(d);
    return c;
}

static Key_Entry* lookup_through_dispatcher(Keymap* km) {
    Reading_First_Key = 1;
    Key_Entry* e = keymap_lookup(km, dispatch_getkey);
    Reading_First_Key = 0;
    return e;
}

// Pasted text goes in as it is: no bindings, abbreviations, wrapping or
// indentation; CR, LF and CR LF each make one line break. The minibuffer
// takes only the first line.
static int insert_pasted_text() {
    Paste_Waiting = false;
    std::string text;
    text.swap(Pasted_Text);
    Last_Command_Function = nullptr;
    if (refuse_read_only(CBuf)) return 1;
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') i++;
            c = '\n';
        }
        if (c == '\n' && CBuf == Mini_Buffer) break;
        lines += c;
    }
    insert_text(lines.data(), static_cast<int>(lines.size()));
    return 1;
}

// ---- running bindings --------------------------------------------------------------

static void set_lastkey() {
    Last_Key_Count = Key_Sequence_Length;
    memcpy(LASTKEY, Key_Sequence_Buffer, Key_Sequence_Length);
    LASTKEY[Key_Sequence_Length] = 0;
}

// A keyboard-macro string binding: its keys are dispatched count times.
static void run_macro_string(const char* keys) {
    int count = 1;
    if (Prefix_Argument) {
        count = *Prefix_Argument;
        Prefix_Argument = nullptr;
    }
    if (Macro_String_Depth > 10) {
        Macro_String_Depth = 0;
        error("Possible runaway macro aborted.");
        return;
    }
    struct Nesting {
        const char* saved = Macro_String_Input;
        Nesting() { Macro_String_Depth++; }
        ~Nesting() {
            Macro_String_Input = saved;
            if (Macro_String_Depth > 0) Macro_String_Depth--;
        }
    } nesting;
    for (int i = 0; i < count && !Error_Code && !Keyboard_Quit; i++) {
        Macro_String_Input = keys;
        while (Macro_String_Input && !Error_Code && !Keyboard_Quit) dispatch_one_command();
    }
}

static void run_string_binding(const char* s) {
    if (s[0] == ' ') {
        insert_intrinsic(s + 1);
    } else if (s[0] == '@' && s[1]) {
        run_macro_string(s + 1);
    } else if (s[0] == '.') {
        qwel::eval(s);
    } else if (!qwel::execute_function(s)) {
        qwel::eval(s);
    }
}

int execute_binding(const Key_Entry* e) {
    memcpy(LAST_KBD_COMMAND, CURRENT_KBD_COMMAND, sizeof LAST_KBD_COMMAND);
    int result = 1;
    if (e->kind == KEY_COMMAND) {
        copy_command_name(CURRENT_KBD_COMMAND, LASTKEY);
        struct Running {
            int saved = Dispatching;
            Running() { Dispatching = 1; }
            ~Running() { Dispatching = saved; }
        } running;
        result = e->fn();
        Last_Command_Function = reinterpret_cast<const void*>(e->fn);
    } else {
        // The binding may redefine its own key and free the string.
        std::string s = e->str;
        copy_command_name(CURRENT_KBD_COMMAND, s.c_str());
        run_string_binding(s.c_str());
        Last_Command_Function = e->str;
    }
    return result;
}

int dispatch_one_command() {
    struct Depth {
        Depth() { Dispatch_Depth++; }
        ~Depth() { Dispatch_Depth--; }
    } depth;
    if (!Sequence_Pending) Key_Sequence_Length = 0;
    Key_Entry* e = lookup_through_dispatcher(CBuf->keymap);
    if (Paste_Waiting) return insert_pasted_text();
    set_lastkey();
    Key_Sequence_Length = 0;
    if (!e || e->kind == KEY_UNBOUND) {
        if (!EXECUTING_MACRO && !Keyboard_Quit) {
            beep();
            discard_input();
        }
        if (Keyboard_Quit) kbd_quit();
        return 0;
    }
    // The binding may change the keymap it came from; run a copy.
    Key_Entry binding = *e;
    std::string text;
    if (binding.kind == KEY_STRING) {
        text = binding.str;
        binding.str = text.data();
    }
    if (!Prefix_Argument) return execute_binding(&binding);
    int n = *Prefix_Argument;
    full_update_pending = 1;
    for (int i = 0; i < n; i++) {
        if (Keyboard_Quit || Error_Code || !Prefix_Argument) break;
        execute_binding(&binding);
    }
    Prefix_Argument = nullptr;
    return 1;
}

const Key_Entry* read_binding() {
    Sequence_Pending = 0;
    Key_Sequence_Length = 0;
    const Key_Entry* e = keymap_lookup(CBuf->keymap, getkey);
    set_lastkey();
    Key_Sequence_Length = 0;
    return e && e->kind != KEY_UNBOUND ? e : nullptr;
}

int call_command(const char* name) {
    const Command* c = find_command(CBuf->keymap ? CBuf->keymap->commands : Command_Table, name);
    if (!c) return 0;
    // A script's call outside any key sequence starts afresh: digit_arg then
    // has no keys of its own to keep.
    if (Dispatch_Depth == 0) {
        Last_Key_Count = 0;
        Key_Sequence_Length = 0;
    }
    struct NotFromKeys {
        int saved = Dispatching;
        NotFromKeys() { Dispatching = 0; }
        ~NotFromKeys() { Dispatching = saved; }
    } guard;
    c->fn();
    return 1;
}

void clear_prefix_argument() { Prefix_Argument = nullptr; }
int prefix_argument_pending() { return Prefix_Argument != nullptr; }
int dispatching_key_command() { return Dispatching; }
void clear_macro_string_input() { Macro_String_Input = nullptr; }
int last_command_was_self_insert() {
    return Last_Command_Function == reinterpret_cast<const void*>(&self_insert_cmd);
}

void stop_keyboard_macros() {
    forget_macro_flags();
    Macro_String_Input = nullptr;
    Prefix_Argument = nullptr;
}

// ---- commands ------------------------------------------------------------------------

int beep() {
    if (console_ops) {
        console_ops->ring_bell();
        console_ops->flush();
    }
    return 1;
}

int kbd_quit() {
    int saved = Error_Code;
    Keyboard_Quit = 1;
    error("Quit!");
    if (IGNORE_USER_ABORT) Error_Code = saved;
    return 1;
}

void give_back_key(int c) {
    switch (Last_Key_Source) {
    case FROM_MACRO: macro_step_back(); break;
    case FROM_STRING: Macro_String_Input = Macro_String_Before; break;
    case FROM_KEYBOARD:
        ungetkey(c);
        if (DEFINING_MACRO) macro_unrecord_key();
        if (Key_Sequence_Length > 0) Key_Sequence_Length--;
        break;
    }
}

int digit_arg() {
    char digits[20];
    int n = 0;
    digits[n++] = static_cast<char>(LAST_CHAR);
    // The keys that ran digit_arg stay in the sequence, so that a pause echoes them.
    Key_Sequence_Length = Last_Key_Count;
    Sequence_Pending = 1;
    int c;
    for (;;) {
        c = getkey();
        if (c < '0' || c > '9') break;
        if (n < 19) digits[n++] = static_cast<char>(c); // further digits are ignored
    }
    digits[n] = 0;
    // The count wraps at the width of an integer; 0 or less runs nothing.
    unsigned long long v = 0;
    for (int i = 0; i < n; i++) v = v * 10 + static_cast<unsigned>(digits[i] - '0');
    Prefix_Value = static_cast<int>(static_cast<unsigned>(v));
    Prefix_Argument = &Prefix_Value;
    give_back_key(c);
    dispatch_one_command();
    return 1;
}

// ---- the default keymaps ------------------------------------------------------------------

struct Default_Binding {
    unsigned char keys[4]; // keys[0] = number of keys + 1
    CommandFn fn;
};

// Applied in this order after every byte from 32 up inserts itself and ESC
// with a digit starts a prefix argument. A later row wins; E0 xx turns the
// single key E0 into a prefix. E0 xx are the grey cursor keys, 00 xx the
// function keys, 1B 4F xx the keypad in application mode.
constexpr Default_Binding Default_Bindings[] = {
    {{3, 0xE0, 0x53}, delete_char_cmd},        // grey Delete
    {{4, 0x1B, 0x4F, 0x6E}, delete_char_cmd},  // keypad .
    {{3, 0xE0, 0x03}, set_mark_cmd},
    {{3, 0xE0, 0x4B}, previous_char_cmd},      // grey Left
    {{4, 0x1B, 0x4F, 0x74}, previous_char_cmd},// keypad 4
    {{3, 0xE0, 0x48}, previous_line_cmd},      // grey Up
    {{4, 0x1B, 0x4F, 0x78}, previous_line_cmd},// keypad 8
    {{3, 0xE0, 0x50}, next_line_cmd},          // grey Down
    {{4, 0x1B, 0x4F, 0x72}, next_line_cmd},    // keypad 2
    {{3, 0xE0, 0x4D}, next_char_cmd},          // grey Right
    {{4, 0x1B, 0x4F, 0x76}, next_char_cmd},    // keypad 6
    {{3, 0xE0, 0x49}, page_up},                // grey Page Up
    {{4, 0x1B, 0x4F, 0x79}, page_up},          // keypad 9
    {{3, 0xE0, 0x51}, page_down},              // grey Page Down
    {{4, 0x1B, 0x4F, 0x73}, page_down},        // keypad 3
    {{3, 0xE0, 0x47}, beg_of_line},            // grey Home
    {{4, 0x1B, 0x4F, 0x77}, beg_of_line},      // keypad 7
    {{3, 0xE0, 0x4F}, eol_cmd},                // grey End
    {{4, 0x1B, 0x4F, 0x71}, eol_cmd},          // keypad 1
    {{4, 0x1B, 0x4F, 0x4D}, newline},          // keypad Enter
    {{3, 0x00, 0x3B}, kbd_quit},               // F1
    {{3, 0x00, 0x3E}, indent_line},            // F4
    {{3, 0x00, 0x6C}, set_mark_cmd},           // Alt-F5
    {{3, 0x00, 0x57}, narrow_paragraph},       // Shift-F4
    {{3, 0x00, 0x59}, center_line},            // Shift-F6
    {{3, 0x00, 0x41}, exit_mox},               // F7
    {{2, '\''}, text_smart_quote},
    {{2, '"'}, text_smart_quote},
    {{2, 0x1F}, undo},                         // ^_
    {{2, 0x7F}, backward_delete_char_untabify},// ^?
    {{2, 0x02}, beg_of_line},                  // ^B
    {{2, 0x04}, page_down},                    // ^D
    {{2, 0x05}, eol_cmd},                      // ^E
    {{2, 0x07}, kbd_quit},                     // ^G
    {{2, 0x09}, indent_line},                  // ^I
    {{3, 0x0B, '('}, begin_macro},             // ^K(
    {{3, 0x0B, ')'}, end_macro},               // ^K)
    {{3, 0x0B, 'D'}, evaluate_cmd},            // ^KD
    {{3, 0x0B, 'E'}, exit_mox},                // ^KE
    {{3, 0x0B, 'G'}, find_file_cmd},           // ^KG
    {{3, 0x0B, 'K'}, copy_region},             // ^KK
    {{3, 0x0B, 'M'}, mark_spot},               // ^KM
    {{3, 0x0B, 'X'}, execute_macro},           // ^KX
    {{3, 0x0B, 0x02}, set_mark_cmd},           // ^K^B
    {{3, 0x0B, 0x09}, insert_file_cmd},        // ^K^I
    {{3, 0x0B, 0x0D}, pop_spot},               // ^K^M
    {{3, 0x0B, 0x10}, yank},                   // ^K^P
    {{3, 0x0B, 0x16}, kill_region},            // ^K^V
    {{3, 0x0B, 0x17}, write_buffer_cmd},       // ^K^W
    {{2, 0x0C}, kill_line},                    // ^L
    {{2, 0x0D}, newline_and_indent},           // ^M
    {{2, 0x12}, redraw},                       // ^R
    {{2, 0x15}, page_up},                      // ^U
    {{2, 0x16}, delete_char_cmd},              // ^V
    {{3, 0x17, '0'}, delete_window},           // ^W0
    {{3, 0x17, '1'}, one_window},              // ^W1
    {{3, 0x17, '2'}, split_window},            // ^W2
    {{3, 0x17, 'O'}, other_window},            // ^WO
    {{3, 0x18, 'B'}, switch_to_buffer},        // ^XB
    {{3, 0x18, 'K'}, kill_buffer},             // ^XK
    {{3, 0x18, 'N'}, narrow},                  // ^XN
    {{3, 0x18, 'Q'}, macro_query},             // ^XQ
    {{3, 0x18, 'S'}, save_buffers},            // ^XS
    {{3, 0x18, 'W'}, widen},                   // ^XW
    {{3, 0x18, '^'}, enlarge_window},          // ^X^
    {{3, 0x18, 0x1B}, evaluate_cmd},           // ^X^[
    {{3, 0x18, 0x18}, exchange},               // ^X^X
    {{2, 0x1A}, sys_spawn_cmd},                // ^Z
    {{3, 0x1B, '<'}, beg_of_buffer},           // ^[<
    {{3, 0x1B, '>'}, end_of_buffer},           // ^[>
    {{3, 0x1B, 'N'}, narrow_paragraph},        // ^[N
    {{3, 0x1B, 'Q'}, format_paragraph},        // ^[Q
    {{3, 0x1B, 'S'}, center_line},             // ^[S
    {{3, 0x1B, 'X'}, evaluate_cmd},            // ^[X
    {{3, 0x1B, '\\'}, trim_whitespace},        // ^[backslash
    {{2, 0x1C}, goto_match},                   // ^backslash
    {{2, '`'}, quoted_insert},
};

void init_global_keymap() {
    Global_Map = keymap_create("global", nullptr);
    if (!Global_Map) exit_error("Malloc error creating keymap.");
    Global_Map->commands = Command_Table;
    unsigned char keys[4] = {2};
    for (int c = 0x20; c <= 0xFF; c++) {
        keys[1] = static_cast<unsigned char>(c);
        keymap_define_keys(keys, KEY_COMMAND, self_insert_cmd, nullptr, Global_Map);
    }
    keys[0] = 3;
    keys[1] = 0x1B;
    for (int c = '0'; c <= '9'; c++) {
        keys[2] = static_cast<unsigned char>(c);
        keymap_define_keys(keys, KEY_COMMAND, digit_arg, nullptr, Global_Map);
    }
    for (const Default_Binding& b : Default_Bindings)
        if (keymap_define_keys(b.keys, KEY_COMMAND, b.fn, nullptr, Global_Map) == -1)
            exit_error("Malloc error creating keymap.");
    Default_Buffer_Keymap = Global_Map;
    if (CBuf) CBuf->keymap = Global_Map;
}

int make_mini_keymap() {
    Keymap* mini = keymap_create("Mini_Map", Global_Map);
    if (!mini) return 0;
    keymap_undefine("^M", mini);
    keymap_define("^M", KEY_COMMAND, exit_mini, nullptr, mini);
    keymap_define("^I", KEY_COMMAND, mini_complete, nullptr, mini);
    keymap_define(" ", KEY_COMMAND, mini_complete, nullptr, mini);
    if (Mini_Buffer) Mini_Buffer->keymap = mini;
    return 1;
}

// For each PC keyboard scan code from 3 to 50, the character whose code less
// 64 the key gives with Ctrl ("!" where it gives none).
static const char Ctrl_Key_Characters[] = "@#$%^&*()_+?IQWERTYUIOP[]!!ASDFGHJKL!!!!\\ZXCVBNM";
static_assert(sizeof Ctrl_Key_Characters - 1 == 48, "one character per scan code 3..50");

void set_abort_char(int c) {
    if (c < 0 || c > 31 || !strchr(Ctrl_Key_Characters, c + 64)) return;
    // The keyboard compares the typed character, so the character is stored.
    abort_char = c;
    release_tty();
    init_tty();
    unsigned char keys[2] = {2, static_cast<unsigned char>(c)};
    for (int i = 0; i < Keymap_Count; i++) {
        keymap_undefine_keys(keys, Keymaps[i]);
        keymap_define_keys(keys, KEY_COMMAND, kbd_quit, nullptr, Keymaps[i]);
    }
}

} // namespace mox
