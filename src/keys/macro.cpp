// keys/macro.cpp -- recording and replaying the keyboard macro, macro_query,
// and the macro as a keyboard-macro string.
#include "keys/macro.h"

#include "display/screen.h"
#include "display/window.h"
#include "keys/dispatch.h"
#include "platform/messages.h"
#include "text/prompt.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>

namespace mox {

int DEFINING_MACRO = 0;
int EXECUTING_MACRO = 0;

static unsigned char Macro_Buffer[MACRO_SIZE];
static int Macro_Position = 0; // next byte written while defining, read while executing
static int Macro_End = 0;      // end of the macro: where the sequence being read began
static int Saved_Defining = 0, Saved_Executing = 0;
static int Replaying = 0;      // set for the whole of an execute_macro run

static void take_saved_flags() {
    Saved_Defining = DEFINING_MACRO;
    Saved_Executing = EXECUTING_MACRO;
}

void restore_macro_flags() {
    DEFINING_MACRO = Saved_Defining;
    EXECUTING_MACRO = Saved_Executing;
}

void forget_macro_flags() {
    DEFINING_MACRO = EXECUTING_MACRO = 0;
    Saved_Defining = Saved_Executing = 0;
}

// ---- hooks of the key reader ---------------------------------------------------

void macro_record_key(int c, bool first) {
    if (first) Macro_End = Macro_Position;
    if (Macro_Position >= MACRO_SIZE) {
        error("Macro Size exceeded.");
        return;
    }
    Macro_Buffer[Macro_Position++] = static_cast<unsigned char>(c);
}

void macro_unrecord_key() {
    if (Macro_Position > 0) Macro_Position--;
}

int macro_next_key(int* c) {
    if (Macro_Position < Macro_End) {
        *c = static_cast<signed char>(Macro_Buffer[Macro_Position++]);
        return 1;
    }
    EXECUTING_MACRO = 0;
    update(nullptr, 0, 0);
    return 0;
}

void macro_step_back() {
    if (Macro_Position > 0) Macro_Position--;
}

// ---- commands ---------------------------------------------------------------------

int begin_macro() {
    if (Replaying) {
        error("Illegal context for Macro definition.");
        return 0;
    }
    Macro_Position = 0;
    message("Defining Macro.");
    DEFINING_MACRO = 1;
    take_saved_flags();
    return 1;
}

int end_macro() {
    if (DEFINING_MACRO) {
        message("Macro Defined.");
        DEFINING_MACRO = 0;
        take_saved_flags();
        return 1;
    }
    if (!EXECUTING_MACRO) error("Not defining Macro!");
    EXECUTING_MACRO = 0;
    return 1;
}

int execute_macro() {
    if (Replaying) {
        error("Illegal context for Macro definition.");
        return 0;
    }
    if (DEFINING_MACRO) {
        error("Can't execute a macro while defining one.");
        return 0;
    }
    EXECUTING_MACRO = 1;
    take_saved_flags();
    Macro_Position = 0;
    // A digit_arg inside the macro writes the same storage as the count that
    // repeats this command, so both the pointer and its value are kept.
    int* saved_argument = Prefix_Argument;
    int saved_value = saved_argument ? *saved_argument : 0;
    touch_window();
    struct Guard {
        Guard() { Replaying = 1; }
        ~Guard() { Replaying = 0; } // also when the text store's recovery jump passes
    } guard;
    while (Macro_Position < Macro_End) {
        if (!EXECUTING_MACRO) break;
        Prefix_Argument = nullptr;
        dispatch_one_command();
        if (Keyboard_Quit || Error_Message[0]) break;
    }
    Prefix_Argument = saved_argument;
    if (saved_argument) *saved_argument = saved_value;
    EXECUTING_MACRO = 0;
    take_saved_flags();
    return 1;
}

int macro_query() {
    // The answer is neither recorded nor taken from the macro; the minibuffer
    // read puts the flags back when it ends.
    DEFINING_MACRO = 0;
    EXECUTING_MACRO = 0;
    if (MWindow && Mini_Buffer && MWindow->buffer == Mini_Buffer) return 1;
    char* s = Prompt_Ops.read("Enter String:", nullptr, nullptr);
    if (!s) return 0;
    insert_string(s);
    free(s);
    return 1;
}

// ---- the macro as a string ------------------------------------------------------------

bool last_macro_string(std::string* out) {
    if (DEFINING_MACRO) {
        error("Complete Macro first!");
        return false;
    }
    if (Macro_End == 0) {
        error("Macro not defined.");
        return false;
    }
    out->clear();
    for (int i = 0; i < Macro_End; i++) {
        int b = static_cast<signed char>(Macro_Buffer[i]);
        if (b == -1 || b == -64) {
            // As "^" and a character, byte 255 would read back as 127 ("^?")
            // and byte 192 would need a NUL that ends the string: both are
            // quoted instead.
            *out += '\\';
            *out += static_cast<char>(b);
        } else if (b < 32) {
            *out += '^';
            *out += static_cast<char>((b + 64) & 0xFF);
        } else if (b == 127) *out += "^?";
        else {
            if (b == '^' || b == '\\') *out += '\\';
            *out += static_cast<char>(b);
        }
    }
    return true;
}

} // namespace mox
