// edit/edit_intrinsics.cpp -- the intrinsics and variables of the table "Mox"
// for cursor motion, text at the point, paragraphs, case conversion,
// translation, word characters and buffer hooks.
#include "qwel/qwel.h"
#include "edit/buffer_hooks.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "edit/xform.h"
#include "text/buffer.h"

namespace mox {

using namespace qwel;

// ---- text at the point -------------------------------------------------------

static void insert_i(char* s) { insert_intrinsic(s); }
static void trim_i() { trim_whitespace(); }
static void whitespace_i(int* n) { whitespace(*n); }
static int what_char_i() { return what_char(); }
static void count_chars_i() { push_string(count_chars().c_str()); }
static void setmode_i(char* name, int* modes) { setmode(name, *modes); }
static int whatmode_i() {
    push_string(CBuf->mode_name);
    return CBuf->modes;
}
static void indent_line_i() { indent_line(); }
static void define_word_i(char* chars) { define_word(chars); }
static void xform_region_i(int* type) { xform_region(*type); }
static void translate_region_i() { translate_region(); }

// ---- cursor motion -------------------------------------------------------------

static void bol_i() { bol(); }
static void eol_i() { eol(); }
static void bob_i() { bob(); }
static void eob_i() { eob(); }
static int right_i(int* n) { return right(*n); }
static int left_i(int* n) { return left(*n); }
static int up_i(int* n) { return up(*n); }
static int down_i(int* n) { return down(*n); }
static int looking_at_i(char* s) { return looking_at(s); }
static void goto_column_i(int* c) { goto_column(*c); }
static int goto_column_best_try_i(int* c) { return goto_column_best_try(*c); }
static void skip_chars_i(char* set) { skip_chars(set); }
static void bskip_chars_i(char* set) { bskip_chars(set); }
static int buffer_visible_i(char* name) { return buffer_visible(name); }

// ---- paragraphs and hooks ------------------------------------------------------

static void forward_paragraph_i() { forward_paragraph(); }
static void backward_paragraph_i() { backward_paragraph(); }
static void set_buffer_hook_i(char* hook, char* fname) { set_buffer_hook(hook, fname); }

NameEntry Mox_Edit_Intrinsics[] = {
    QWEL_INTRINSIC("insert", insert_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("trim", trim_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("whitespace", whitespace_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("what_char", what_char_i, 0, INT_TYPE),
    QWEL_INTRINSIC("count_chars", count_chars_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("setmode", setmode_i, 2, VOID_TYPE),
    QWEL_INTRINSIC("whatmode", whatmode_i, 0, INT_TYPE),
    QWEL_INTRINSIC("indent_line", indent_line_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("define_word", define_word_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("xform_region", xform_region_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("translate_region", translate_region_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("bol", bol_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("eol", eol_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("bob", bob_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("eob", eob_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("right", right_i, 1, INT_TYPE),
    QWEL_INTRINSIC("left", left_i, 1, INT_TYPE),
    QWEL_INTRINSIC("up", up_i, 1, INT_TYPE),
    QWEL_INTRINSIC("down", down_i, 1, INT_TYPE),
    QWEL_INTRINSIC("bolp", bolp, 0, INT_TYPE),
    QWEL_INTRINSIC("eolp", eolp, 0, INT_TYPE),
    QWEL_INTRINSIC("bobp", bobp, 0, INT_TYPE),
    QWEL_INTRINSIC("eobp", eobp, 0, INT_TYPE),
    QWEL_INTRINSIC("looking_at", looking_at_i, 1, INT_TYPE),
    QWEL_INTRINSIC("goto_column", goto_column_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("goto_column_best_try", goto_column_best_try_i, 1, INT_TYPE),
    QWEL_INTRINSIC("skip_white", skip_white, 0, VOID_TYPE),
    QWEL_INTRINSIC("skip_chars", skip_chars_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("bskip_chars", bskip_chars_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("skip_word_chars", skip_word_chars, 0, VOID_TYPE),
    QWEL_INTRINSIC("skip_non_word_chars", skip_non_word_chars, 0, VOID_TYPE),
    QWEL_INTRINSIC("bskip_word_chars", bskip_word_chars, 0, VOID_TYPE),
    QWEL_INTRINSIC("bskip_non_word_chars", bskip_non_word_chars, 0, VOID_TYPE),
    QWEL_INTRINSIC("what_column", what_column, 0, INT_TYPE),
    QWEL_INTRINSIC("buffer_visible", buffer_visible_i, 1, INT_TYPE),
    QWEL_INTRINSIC("forward_paragraph", forward_paragraph_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("backward_paragraph", backward_paragraph_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("set_buffer_hook", set_buffer_hook_i, 2, VOID_TYPE),
    QWEL_VARIABLE("BLINK", &BLINK, INT_TYPE, false),
    QWEL_VARIABLE("WRAP_INDENTS", &WRAP_INDENTS, INT_TYPE, false),
    QWEL_VARIABLE("TAB_DEFAULT", &TAB_DEFAULT, INT_TYPE, false),
    QWEL_VARIABLE("C_INDENT", &C_INDENT, INT_TYPE, false),
    QWEL_VARIABLE("C_BRACE", &C_BRACE, INT_TYPE, false),
    QWEL_VARIABLE("C_BRA_NEWLINE", &C_BRA_NEWLINE, INT_TYPE, false),
    QWEL_VARIABLE("WRAP", &WRAP, INT_TYPE, false),
    QWEL_VARIABLE("TAB", &TAB, INT_TYPE, false),
    QWEL_VARIABLE("KILL_LINE_FEATURE", &KILL_LINE_FEATURE, INT_TYPE, false),
    QWEL_END_TABLE,
};

} // namespace mox
