// text/point.h -- the live editing point of the current buffer. While a buffer
// is current these are authoritative and its saved fields are stale;
// select_buffer() moves values between the two.
#pragma once

namespace mox {

struct Buffer;
struct Line;

extern Buffer* CBuf;        // null only before start-up makes "*scratch*"
extern Line*   CLine;       // current line of CBuf
extern int     Point;       // byte offset in CLine, 0..CLine->len
extern int     LineNum;     // 1-based, counted from the first visible line
extern int     Max_LineNum; // visible lines of CBuf

} // namespace mox
