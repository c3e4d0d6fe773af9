// text/insdel.h -- the primitives through which every change to the text of a
// buffer goes, and update_marks, the one change notification.
#pragma once
#include <string>

namespace mox {

struct Buffer;
struct Mark;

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
// The next screen update redraws everything; until then changes skip
// touching single rows.
extern int full_update_pending;

// ---- what the layers above hear of changes ---------------------------------

// The text store keeps windows in step and asks for redraws without knowing
// windows: the display fills these in at start-up. A null slot is skipped
// (a text store without windows, as in some tests).
struct TextHooks {
    void (*follow_edit)(int kind, int n, unsigned line); // update_marks: windows on CBuf move their marks
    void (*touch_line)(int kind);                  // the rows showing CLine changed
    void (*touch_window)();                        // the current window must be redrawn
    void (*touch_all_windows)();
    void (*touch_buffer_windows)(Buffer* b);       // every window showing b must be redrawn
    int (*windows_showing)(Buffer* b);             // how many windows show b
    void (*narrowed)();                            // other windows on CBuf bring a hidden point to the point
    std::string (*check_windows)();                // check_invariants: window marks on CBuf; "" when sound
};
extern TextHooks Text_Hooks;

// Moves one mark for a change of the given kind at the point; line is the
// absolute number of CLine. update_marks applies it to every mark of CBuf.
void adjust_mark(Mark* m, int kind, int n, unsigned line);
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

} // namespace mox
