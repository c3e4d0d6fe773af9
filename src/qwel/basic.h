// qwel/basic.h -- the standard library "_Basic" (string handling, conversions,
// Sprintf, environment, delimiter-separated lists, pattern matching on
// strings, print_stack, define_case). The table itself, Basic_Intrinsics, is
// declared in qwel/stdlib.h; these are the pieces other units use.
#pragma once

#include "qwel/regex.h"

namespace qwel {

// Element n (from 0) of a list whose elements are separated by the byte
// delim, at most 255 bytes, in a static buffer; "" when the list is shorter.
const char* extract_element(const char* list, int n, int delim);

// The record of string_match and string_match_nth: its registers survive
// until the next string_match.
extern Regexp String_Match_Regexp;

}  // namespace qwel
