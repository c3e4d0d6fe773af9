// qwel/casetab.h -- the two case tables (upper and lower) used by every
// case-insensitive comparison: pattern matching, searches, keyword lookup,
// strup/strlow. define_case() pairs two bytes at run time.
#pragma once

namespace qwel {

// Upper_Case_Table[c] is the upper-case form of byte c, Lower_Case_Table[c]
// its lower-case form; bytes without a pair map to themselves.
extern unsigned char Upper_Case_Table[256];
extern unsigned char Lower_Case_Table[256];

// Fills both tables with the default pairs (A-Z/a-z, 0xC0-0xDD/0xE0-0xFD
// except 0xD7/0xF7). Runs once; later calls do nothing, so callers may call
// it "to make sure" before any use.
void init_case_tables();

// Makes u and l a case pair: lower(u) = l, upper(l) = u. Nothing else changes.
void define_case(int upper, int lower);

inline unsigned char upper_case(unsigned char c) { return Upper_Case_Table[c]; }
inline unsigned char lower_case(unsigned char c) { return Lower_Case_Table[c]; }

}  // namespace qwel
