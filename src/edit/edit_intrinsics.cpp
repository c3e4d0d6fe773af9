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

// count_chars builds a std::string. Its text is pushed onto the script stack, and the intrinsic
// itself returns nothing.
static void count_chars_intrinsic() { push_string(count_chars().c_str()); }

// The mode name is pushed first, then the mode bits on top of it.
static int whatmode_intrinsic() {
    // setmode copies at most 12 characters of the name into mode_name, so that is the longest
    // string pushed here.
    push_string(CBuf->mode_name);
    return CBuf->modes;
}

// Each entry binds a script-visible name to a C++ function or to an int. Entries made with
// variable let scripts both read and assign settings such as WRAP, TAB and C_INDENT, which the
// editing commands read directly from these globals. Commands listed with VOID_TYPE do not hand
// their status result to scripts. QWEL_END_TABLE closes the table.
NameEntry Mox_Edit_Intrinsics[] = {
    intrinsic<insert_intrinsic>("insert"),
    intrinsic<trim_whitespace, VOID_TYPE>("trim"),
    intrinsic<whitespace>("whitespace"),
    intrinsic<what_char>("what_char"),
    intrinsic<count_chars_intrinsic>("count_chars"),
    intrinsic<setmode>("setmode"),
    intrinsic<whatmode_intrinsic>("whatmode"),
    intrinsic<indent_line, VOID_TYPE>("indent_line"),
    intrinsic<define_word>("define_word"),
    intrinsic<xform_region, VOID_TYPE>("xform_region"),
    intrinsic<translate_region, VOID_TYPE>("translate_region"),
    intrinsic<bol>("bol"),
    intrinsic<eol>("eol"),
    intrinsic<bob>("bob"),
    intrinsic<eob>("eob"),
    intrinsic<right>("right"),
    intrinsic<left>("left"),
    intrinsic<up>("up"),
    intrinsic<down>("down"),
    intrinsic<bolp>("bolp"),
    intrinsic<eolp>("eolp"),
    intrinsic<bobp>("bobp"),
    intrinsic<eobp>("eobp"),
    intrinsic<looking_at>("looking_at"),
    intrinsic<goto_column>("goto_column"),
    intrinsic<goto_column_best_try>("goto_column_best_try"),
    intrinsic<skip_white>("skip_white"),
    intrinsic<skip_chars>("skip_chars"),
    intrinsic<bskip_chars>("bskip_chars"),
    intrinsic<skip_word_chars>("skip_word_chars"),
    intrinsic<skip_non_word_chars>("skip_non_word_chars"),
    intrinsic<bskip_word_chars>("bskip_word_chars"),
    intrinsic<bskip_non_word_chars>("bskip_non_word_chars"),
    intrinsic<what_column>("what_column"),
    intrinsic<buffer_visible>("buffer_visible"),
    intrinsic<forward_paragraph, VOID_TYPE>("forward_paragraph"),
    intrinsic<backward_paragraph, VOID_TYPE>("backward_paragraph"),
    intrinsic<set_buffer_hook>("set_buffer_hook"),
    variable("BLINK", &BLINK),
    variable("WRAP_INDENTS", &WRAP_INDENTS),
    variable("TAB_DEFAULT", &TAB_DEFAULT),
    variable("C_INDENT", &C_INDENT),
    variable("C_BRACE", &C_BRACE),
    variable("C_BRA_NEWLINE", &C_BRA_NEWLINE),
    variable("WRAP", &WRAP),
    variable("TAB", &TAB),
    variable("KILL_LINE_FEATURE", &KILL_LINE_FEATURE),
    QWEL_END_TABLE,
};

} // namespace mox
