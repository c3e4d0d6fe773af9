// abbrev/abbrev_intrinsics.cpp -- the abbreviation intrinsics of the table "Mox".
#include "qwel/qwel.h"
#include "abbrev/abbrev.h"

namespace mox {

using namespace qwel;

static int list_abbrev_tables_i() {
    std::vector<std::string> names = list_abbrev_tables();
    for (const std::string& n : names)
        if (push_string(n.c_str())) return 0;
    return static_cast<int>(names.size());
}
static void use_abbrev_table_i(char* name) { use_abbrev_table(name); }
static void create_abbrev_table_i(char* name, char* chars) { create_abbrev_table(name, chars); }
static void define_abbrev_i(char* table, char* abbrev, char* expansion) { define_abbrev(table, abbrev, expansion); }
static int abbrev_table_p_i(char* name) { return abbrev_table_p(name); }
static void dump_abbrev_table_i(char* name) {
    std::string chars;
    if (dump_abbrev_table(name, &chars)) push_string(chars.c_str());
}
static void what_abbrev_table_i() {
    std::string name, chars;
    what_abbrev_table(&name, &chars);
    if (push_string(name.c_str()) == 0) push_string(chars.c_str());
}
static void delete_abbrev_table_i(char* name) { delete_abbrev_table(name); }

NameEntry Mox_Abbrev_Intrinsics[] = {
    QWEL_INTRINSIC("list_abbrev_tables", list_abbrev_tables_i, 0, INT_TYPE),
    QWEL_INTRINSIC("use_abbrev_table", use_abbrev_table_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("create_abbrev_table", create_abbrev_table_i, 2, VOID_TYPE),
    QWEL_INTRINSIC("define_abbrev", define_abbrev_i, 3, VOID_TYPE),
    QWEL_INTRINSIC("abbrev_table_p", abbrev_table_p_i, 1, INT_TYPE),
    QWEL_INTRINSIC("dump_abbrev_table", dump_abbrev_table_i, 1, VOID_TYPE),
    QWEL_INTRINSIC("what_abbrev_table", what_abbrev_table_i, 0, VOID_TYPE),
    QWEL_INTRINSIC("delete_abbrev_table", delete_abbrev_table_i, 1, VOID_TYPE),
    QWEL_END_TABLE,
};

} // namespace mox
