// abbrev/abbrev_intrinsics.cpp -- the abbreviation intrinsics of the table "Mox".
#include "qwel/qwel.h"
#include "abbrev/abbrev.h"

namespace mox {

using namespace qwel;

// Pushes each table name and returns how many were pushed. If any push fails, it returns 0
// instead.
static int list_abbrev_tables_i() {
    std::vector<std::string> names = list_abbrev_tables();
    for (const std::string& n : names)
        if (push_string(n.c_str())) return 0;
    return static_cast<int>(names.size());
}
// Nothing is pushed when the table does not exist, because dump_abbrev_table has already reported
// that.
static void dump_abbrev_table_i(const char* name) {
    std::string chars;
    if (dump_abbrev_table(name, &chars)) push_string(chars.c_str());
}
static void what_abbrev_table_i() {
    std::string name, chars;
    what_abbrev_table(&name, &chars);
    // chars is pushed only if pushing the name succeeded, so the script gets both values, or one
    // or none if a push fails.
    if (push_string(name.c_str()) == 0) push_string(chars.c_str());
}

// dump and what go through the wrappers above because their results come back in std::string, and
// the remaining entries bind the abbrev.h functions directly.
NameEntry Mox_Abbrev_Intrinsics[] = {
    intrinsic<list_abbrev_tables_i>("list_abbrev_tables"),
    intrinsic<use_abbrev_table>("use_abbrev_table"),
    intrinsic<create_abbrev_table>("create_abbrev_table"),
    intrinsic<define_abbrev>("define_abbrev"),
    intrinsic<abbrev_table_p>("abbrev_table_p"),
    intrinsic<dump_abbrev_table_i>("dump_abbrev_table"),
    intrinsic<what_abbrev_table_i>("what_abbrev_table"),
    intrinsic<delete_abbrev_table>("delete_abbrev_table"),
    QWEL_END_TABLE,
};

} // namespace mox
