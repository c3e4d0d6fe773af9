// abbrev/abbrev.h -- abbreviation tables: up to 10 named tables of up to 48
// definitions each, attached to buffers and expanded while typing.
#pragma once
#include <string>
#include <vector>

namespace mox {

// ---- records ---------------------------------------------------------------

constexpr int ABBREV_TABLES = 10;     // tables that can exist at once
constexpr int ABBREV_SLOTS = 48;      // definitions per table
constexpr int ABBREV_SLOT_SIZE = 48;  // bytes per slot: abbreviation, NUL, expansion, NUL
constexpr int ABBREV_NAME_SIZE = 16;  // table name, NUL included

struct Abbrev_Table {
    short count;                                        // successful definitions, never decreases
    char slots[ABBREV_SLOTS][ABBREV_SLOT_SIZE];         // "" = free
    unsigned char word_chars[256];                      // non-zero: a word character
    char name[ABBREV_NAME_SIZE];                        // at most 15 characters
};

extern Abbrev_Table* Abbrev_Tables[ABBREV_TABLES]; // null = empty slot
extern Abbrev_Table* Global_Abbrev_Table;          // the table named "Global", or null

// ---- operations ------------------------------------------------------------

void create_abbrev_table(const char* name, const char* word_chars);
void delete_abbrev_table(const char* name);
void define_abbrev(const char* table, const char* abbrev, const char* expansion);
void use_abbrev_table(const char* name);
int abbrev_table_p(const char* name);
// Name and word-character description of the current buffer's table (else the
// global one); two empty strings when there is none.
void what_abbrev_table(std::string* name, std::string* chars);
// Inserts the table's definitions at the point; false when there is no such
// table (reported). chars receives its word-character description.
bool dump_abbrev_table(const char* name, std::string* chars);
std::vector<std::string> list_abbrev_tables();
std::string word_chars_text(const unsigned char flags[256]); // rebuilt from the flags
// Called by self-insert before ch is inserted: expands the word before the
// point; 1 when it did.
int expand_abbrev(int ch);

} // namespace mox
