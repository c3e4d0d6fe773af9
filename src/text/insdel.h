// text/insdel.h -- the primitives through which every change to the text of a
// buffer goes, and update_marks, the one change notification.
#pragma once

namespace mox {

struct Buffer;

// Change kinds (also handed to the screen update through touch_line).
enum : int {
    CHANGE_DELETE      = 1,  // n bytes removed at Point in CLine
    CHANGE_INSERT      = 2,  // n bytes inserted at Point (Point not yet advanced)
    CHANGE_DELETE_LINE = 4,  // CLine is being removed
    CHANGE_SPLIT_LINE  = 8,  // CLine was split at Point; the rest is CLine->next
    CHANGE_JOIN_LINE   = 16, // CLine is appended to CLine->prev at column Point
};

// The minibuffer's buffer while a minibuffer read is in progress, else null.
// In it a newline is an ordinary byte: no primitive splits or joins lines.
extern Buffer* Mini_Buffer;
// 1 after a character motion, 2 after a line motion, -1 after a page command;
// every change resets it to 0.
extern int Last_Motion;
// Set by the direct typing and deleting paths when the screen row was patched
// in place; touch_line clears it and leaves the current window alone.
extern int In_Place_Change;

void update_marks(int kind, int n);
void ins(int c);                                  // insert c at Point, Point += 1
void insert_chunk(const unsigned char* s, int n); // no newline except maybe the last byte
void insert_text(const unsigned char* s, int n);  // any text; newlines split lines
inline void insert_text(const char* s, int n) { insert_text(reinterpret_cast<const unsigned char*>(s), n); }
void insert_string(const char* s);                // insert_text of a NUL-terminated string
void insert_char_n(int c, int count);             // count copies (at most 255)
void insert_buffer_contents(Buffer* b);           // the visible text of b at CBuf's point
void replace_char(int c);                         // replace the byte at Point
int delete_in_line(int n);                        // up to n bytes, never the newline; number deleted
void delete_newline();                            // join CLine with the next line
void delete_chars(int n);                         // n characters forward, a newline counting as one
void del();                                       // delete_chars(1)
void split_line();                                // split CLine at Point
void splice_line();                               // append the next line at Point

// Typing fast paths: the change is drawn straight onto the screen row.
void insert_char_direct(int c);                   // ins(c) with a direct screen patch
void delete_char_direct();                        // del() with a direct screen patch
int line_reaches_window_edge();                   // end of CLine at column >= window width - 1

} // namespace mox
