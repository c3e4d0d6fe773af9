// platform/keyboard.h -- all keyboard and mouse input as one stream of bytes
// in one input buffer. The buffer and its rules (the 1021-byte limit, the
// input map, META_CHAR, DEC_8BIT_HACK, push-back) are the same on every
// platform and live in keyboard.cpp; where the bytes come from is a
// KeyboardOps table: the terminal (posix/keyboard_posix.cpp, which decodes
// the terminal's key sequences into the PC key bytes), standard input in the
// batch modes, and a queue that tests fill (memory/memory_keyboard.cpp).
#pragma once
#include <cstddef>
#include <string>

namespace mox {

// ---- records --------------------------------------------------------------

constexpr int INPUT_BUFFER_SIZE = 1024; // the input buffer
constexpr int INPUT_BUFFER_MAX = 1021;  // most bytes ever held; a longer key or string is dropped whole

// Pasted text does not go through the input buffer: the source keeps it
// aside and puts this two-byte key in the buffer where the paste arrived;
// whoever reads the key takes the text with take_paste().
constexpr unsigned char PASTE_KEY_0 = 0x00;
constexpr unsigned char PASTE_KEY_1 = 0xFE;

// Where the bytes come from.
struct KeyboardOps {
    void (*open)();  // raw mode, reader thread, mouse; called by init_tty
    void (*close)(); // everything open() changed put back; called by release_tty
    // Wait at most ms milliseconds (0: do not wait) for input and append what
    // arrived to the input buffer (append_keys / push_back_keys). 1 when
    // bytes are now waiting.
    int (*wait)(int ms);
};

// ---- globals --------------------------------------------------------------

extern const KeyboardOps* keyboard_ops; // chosen at start-up
extern const KeyboardOps posix_keyboard; // the terminal (posix/keyboard_posix.cpp)
extern const KeyboardOps stdin_keyboard; // no terminal: a line of standard input is a key
// Called each time read_key has waited 30 seconds without input (the display
// sets it to redraw the clock of the status line); null when not needed.
extern void (*Wait_Idle_Hook)();
// Called while read_key waits when the terminal's size changed (a burst of
// changes once), with the new size; the display sets it.
extern void (*Screen_Size_Hook)(int cols, int rows);
extern int abort_char;       // the character that aborts, 7 (^G) at start
extern int ALT_CHAR;         // 27: Alt-key gives ALT_CHAR then the Alt table's character; 0: extended form
extern int META_CHAR;        // -1: bytes 160..255 pass; else a top-bit byte arrives as META_CHAR, byte & 127
extern int DEC_8BIT_HACK;    // non-zero: 128..159 arrive as ESC, byte - 128 + DEC_8BIT_HACK
extern int NUMLOCK_IS_GOLD;  // kept for scripts
extern int IGNORE_USER_ABORT;// 1 until start-up is over
extern int MOUSE_X, MOUSE_Y, MOUSE_BUTTON, MOUSE_DELTA_TIME, MOUSE_STATE, MOUSE_EVENT_TYPE;

// ---- operations -----------------------------------------------------------

void init_tty();    // open the keyboard (nothing in batch mode)
void release_tty(); // put the keyboard back (nothing in batch mode)
int read_key();     // the next byte, waiting as long as needed
int input_pending(int tenths);           // bytes waiting, or polls left when input arrived within the time
void ungetkey(int c);                    // push_back_keys of one byte
void push_back_keys(const char* s, int n); // in front of what waits, in their order
void append_keys(const char* s, int n);    // after what waits (buffer_keystring)
void map_input(int from, int to);        // the input map, both 0..255
void discard_input();                    // typed-ahead input dropped
int input_count();                       // bytes in the buffer now

// A mouse event (x, y from 1; type 'D' press, 'U' release, 0 drag, 'W'
// wheel step; button 1 left, 2 right, 3 middle, 4 wheel up, 5 wheel down;
// mods the shift-state bits 2 Shift, 4 Ctrl, 8 Alt): sets the MOUSE_
// variables and puts ESC, 0, type, letter in front of the waiting keys.
void emit_mouse_event(int x, int y, int type, int button, int mods);

// Pasted text: the source calls add_paste (and queues the paste key); the
// reader of the paste key calls take_paste. False when none is waiting.
void add_paste(const char* text, size_t n);
bool take_paste(std::string* out);

} // namespace mox
