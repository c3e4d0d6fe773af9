// text/check.h -- text dumps and consistency checks of the text store, for
// tests and debugging.
#pragma once
#include <string>

namespace mox {

struct Buffer;
struct Mark;

// The visible text of CBuf with "|" at the point and "^" at the mark (the top
// of the mark stack); "^|" when both are at one place.
std::string dump_buffer();
// Empties CBuf and fills it from picture, which uses the same "|" and "^" signs
// (the point goes to the start when picture has no "|"; no mark is set without "^").
void set_buffer_text(const char* picture);
// "" when the text store is consistent; else a description of the first fault.
// Checks CBuf's lines and point, every stack and window position on CBuf, the
// newline convention and the line allocator's counts against every buffer.
std::string check_invariants();
// "" when m lies on a line of CBuf within it, with its line number right.
std::string check_mark(const char* what, const Mark* m);

} // namespace mox
