// edit/rect.h -- rectangles: the display columns between the mark and the
// point, over the lines from the mark's line to the point's line.
#pragma once

namespace mox {

// Rect_Buffer (text/region.h) holds one line per row of the last copied or
// killed rectangle, each exactly as wide as the rectangle, without newline.

int copy_rect();   // the rectangle to a new Rect_Buffer
int kill_rect();   // copy_rect, deleting each row's bytes from the buffer
int insert_rect(); // Rect_Buffer's rows at the point's column, one per line
int open_rect();   // blanks pushed in at the rectangle's left column
int blank_rect();  // the rectangle's bytes replaced by blanks

} // namespace mox
