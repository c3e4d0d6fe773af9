// display/display_intrinsics.cpp -- the intrinsics and variables of the
// screen, the status and message lines, syntax tables and colours, in the
// table "Mox".
#include "qwel/qwel.h"
#include "display/match_highlight.h"
#include "display/screen.h"
#include "display/status.h"
#include "display/syntax.h"
#include "edit/motion.h"
#include "text/buffer.h"
#include "text/utf8.h"

namespace mox {

using namespace qwel;

// Both hand back the text they replace; the interpreter copies the result
// before the next call overwrites it.
static const char* set_top_status_line_intrinsic(const char* text) {
    // The static string keeps the returned text alive after the return, until the next call
    // replaces it.
    static std::string previous;
    previous = set_top_status_line(text);
    return previous.c_str();
}

// This uses the same static-result pattern as above, for the text that define_keywords_n replaces.
static const char* define_keywords_n_intrinsic(const char* name, const char* list, int n, int set) {
    static std::string previous;
    previous = define_keywords_n(name, list, n, set);
    return previous.c_str();
}

// The script name highlight_matches maps to set_match_highlight. use_syntax_table and
// set_syntax_flags are the only entries given an explicit VOID_TYPE argument. Each variable entry
// exposes a global by its address, so a script's assignment changes the editor's own value.
// Status_Line_String is read-only and is passed without &, unlike the others.
NameEntry Mox_Display_Intrinsics[] = {
    intrinsic<set_status_line>("set_status_line"),
    intrinsic<set_top_status_line_intrinsic>("set_top_status_line"),
    intrinsic<create_syntax_table>("create_syntax_table"),
    intrinsic<use_syntax_table, VOID_TYPE>("use_syntax_table"),
    intrinsic<set_syntax_flags, VOID_TYPE>("set_syntax_flags"),
    intrinsic<define_syntax_intrinsic>("define_syntax"),
    intrinsic<define_keywords_n_intrinsic>("define_keywords_n"),
    intrinsic<parse_to_point>("parse_to_point"),
    intrinsic<find_matching_delimiter>("find_matching_delimiter"),
    intrinsic<goto_match>("goto_match"),
    intrinsic<blink_match>("blink_match"),
    intrinsic<color_number>("color_number"),
    intrinsic<set_color>("set_color"),
    intrinsic<set_color_object>("set_color_object"),
    intrinsic<set_column_colors>("set_column_colors"),
    intrinsic<set_match_highlight>("highlight_matches"),
    variable("DISPLAY_EIGHT_BIT", &DISPLAY_EIGHT_BIT),
    variable("MOX_CSI", &MOX_CSI),
    variable("DISPLAY_TIME", &DISPLAY_TIME),
    variable("WANT_EOB", &WANT_EOB),
    variable("SELECTIVE_DISPLAY", &SELECTIVE_DISPLAY),
    variable("LINENUMBERS", &LINENUMBERS),
    variable("HIGHLIGHT", &HIGHLIGHT),
    variable("HORIZONTAL_PAN", &HORIZONTAL_PAN),
    variable("DOLLAR_CHARACTER", &DOLLAR_CHARACTER),
    read_only_variable("Status_Line_String", Status_Line_String),
    variable("WANT_SYNTAX_HIGHLIGHT", &WANT_SYNTAX_HIGHLIGHT),
    variable("UTF8_MODE", &UTF8_MODE),
    QWEL_END_TABLE,
};

} // namespace mox
