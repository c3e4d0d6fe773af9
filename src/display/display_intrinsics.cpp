// display/display_intrinsics.cpp -- the intrinsics and variables of the
// screen, the status and message lines, syntax tables and colours, in the
// table "Mox".
#include "qwel/qwel.h"
#include "display/screen.h"
#include "display/status.h"
#include "display/syntax.h"
#include "edit/motion.h"
#include "text/buffer.h"
#include "text/utf8.h"

namespace mox {

using namespace qwel;

static void set_status_line_intrinsic(char* format, int* global) { set_status_line(format, *global); }

static char* set_top_status_line_intrinsic(char* text) {
    static std::string previous;
    previous = set_top_status_line(text);
    return previous.data();
}

static void create_syntax_table_intrinsic(char* name) { create_syntax_table(name); }
static void use_syntax_table_intrinsic(char* name) { use_syntax_table(name); }
static void set_syntax_flags_intrinsic(char* name, int* flags) { set_syntax_flags(name, *flags); }
static void define_syntax_entry(int* type, char* name) { define_syntax_intrinsic(*type, name); }

static char* define_keywords_n_intrinsic(char* name, char* list, int* n, int* set) {
    static std::string previous;
    previous = define_keywords_n(name, list, *n, *set);
    return previous.data();
}

static int parse_to_point_intrinsic() { return parse_to_point(); }
static int find_matching_delimiter_intrinsic(int* c) { return find_matching_delimiter(*c); }
static int goto_match_intrinsic() { return goto_match(); }
static void blink_match_intrinsic() { blink_match(); }
static int color_number_intrinsic(char* name) { return color_number(name); }
static void set_color_intrinsic(char* object, char* fg, char* bg) { set_color(object, fg, bg); }
static void set_color_object_intrinsic(int* n, char* fg, char* bg) { set_color_object(*n, fg, bg); }
static void set_column_colors_intrinsic(int* color, int* first, int* last) { set_column_colors(*color, *first, *last); }

NameEntry Mox_Display_Intrinsics[] = {
    QWEL_INTRINSIC("set_status_line", set_status_line_intrinsic, 2, VOID_TYPE),
    QWEL_INTRINSIC("set_top_status_line", set_top_status_line_intrinsic, 1, STRING_TYPE),
    QWEL_INTRINSIC("create_syntax_table", create_syntax_table_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("use_syntax_table", use_syntax_table_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("set_syntax_flags", set_syntax_flags_intrinsic, 2, VOID_TYPE),
    QWEL_INTRINSIC("define_syntax", define_syntax_entry, 2, VOID_TYPE),
    QWEL_INTRINSIC("define_keywords_n", define_keywords_n_intrinsic, 4, STRING_TYPE),
    QWEL_INTRINSIC("parse_to_point", parse_to_point_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("find_matching_delimiter", find_matching_delimiter_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("goto_match", goto_match_intrinsic, 0, INT_TYPE),
    QWEL_INTRINSIC("blink_match", blink_match_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("color_number", color_number_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("set_color", set_color_intrinsic, 3, VOID_TYPE),
    QWEL_INTRINSIC("set_color_object", set_color_object_intrinsic, 3, VOID_TYPE),
    QWEL_INTRINSIC("set_column_colors", set_column_colors_intrinsic, 3, VOID_TYPE),
    QWEL_VARIABLE("DISPLAY_EIGHT_BIT", &DISPLAY_EIGHT_BIT, INT_TYPE, false),
    QWEL_VARIABLE("MOX_CSI", &MOX_CSI, INT_TYPE, false),
    QWEL_VARIABLE("DISPLAY_TIME", &DISPLAY_TIME, INT_TYPE, false),
    QWEL_VARIABLE("WANT_EOB", &WANT_EOB, INT_TYPE, false),
    QWEL_VARIABLE("SELECTIVE_DISPLAY", &SELECTIVE_DISPLAY, INT_TYPE, false),
    QWEL_VARIABLE("LINENUMBERS", &LINENUMBERS, INT_TYPE, false),
    QWEL_VARIABLE("HIGHLIGHT", &HIGHLIGHT, INT_TYPE, false),
    QWEL_VARIABLE("HORIZONTAL_PAN", &HORIZONTAL_PAN, INT_TYPE, false),
    QWEL_VARIABLE("DOLLAR_CHARACTER", &DOLLAR_CHARACTER, INT_TYPE, false),
    QWEL_VARIABLE("Status_Line_String", Status_Line_String, STRING_TYPE, true),
    QWEL_VARIABLE("WANT_SYNTAX_HIGHLIGHT", &WANT_SYNTAX_HIGHLIGHT, INT_TYPE, false),
    QWEL_VARIABLE("UTF8_MODE", &UTF8_MODE, INT_TYPE, false),
    QWEL_END_TABLE,
};

} // namespace mox
