// edit/xform.h -- the editor-wide word characters and the word skips, case
// conversion of a region and translation of a region through a table.
#pragma once
#include <string>

namespace mox {

// ---- word characters -------------------------------------------------------

extern std::string Word_Chars_Text;   // the description last given to define_word
// Flags (one per byte) from a description of characters and "a-z" ranges; a
// "-" that is not between two characters stands for itself.
void build_range_flags(const char* chars, unsigned char flags[256]);
void define_word(const char* chars);
int is_word_char(int c);
void skip_word_chars();
void skip_non_word_chars();
void bskip_word_chars();
void bskip_non_word_chars();

// ---- case conversion and translation ---------------------------------------

// Entry i is the byte that replaces byte i in translate_region (scripts see it
// as TRANSLATE_ARRAY); identity at start.
extern unsigned char Translate_Table[256];
int xform_region(int type);  // 'u' upper, 'd' lower, 'c' capitalise, else toggle
int translate_region();

} // namespace mox
