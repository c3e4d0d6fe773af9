// text/region.h -- what the text store needs from narrowing and user marks.
#pragma once

namespace mox {

struct Buffer;

int widen_buffer(Buffer* b);          // undoes the innermost narrowing of b; 0 when not narrowed
void invalidate_user_marks(Buffer* b); // b is going away: its user marks become invalid
// Copies the region of the current buffer (point to mark) to the point of dest.
void copy_region_to_buffer(Buffer* dest);

} // namespace mox
