// text/buffer.h -- buffers, marks, the buffer ring and the mark and spot stacks.
//
// All buffers form one circular ring in recency order: walking `next` from CBuf
// visits the current buffer first, then the one current before it, and so on.
// Buffer names beginning with a blank (" <mini>", " <paste>") are internal.
#pragma once
#include "platform/file_stamp.h"
#include "text/line.h"
#include "text/point.h"

#include <ctime>

namespace mox {

struct Keymap;       // keymaps
struct Narrow;       // narrowing records
struct Undo_Ring;    // the undo ring of a buffer
struct Syntax_Table; // syntax colouring

// ---- records ---------------------------------------------------------------

// A position that follows the text as it changes: mark and spot stacks, user
// marks and the two positions of every window.
struct Mark {
    Line* line;  // the line the position is on
    int point;   // byte offset within line, 0..line->len
    int n;       // absolute line number of line (1 = first line of the unnarrowed buffer)
    Mark* next;  // next mark of the same list; null at the end
    int flags;   // MARK_VISIBLE, MARK_INVALID; spots leave it alone
};

enum : int {
    MARK_INVALID = 0x0001, // a user mark whose buffer is gone
    MARK_VISIBLE = 0x0002, // set by set_mark_cmd; counted in visible_marks
};

// Buffer flag bits (the whole word is visible to scripts).
enum : int {
    BUFFER_MODIFIED   = 0x0001, // text changed since read/write
    AUTOSAVE_FILE     = 0x0002, // autosaves go to an autosave file
    FILE_CHANGED      = 0x0004, // file on disk is newer than the buffer
    READ_ONLY         = 0x0008, // editing refuses with "Buffer is read only!"
    OVERWRITE_MODE    = 0x0010, // typing overwrites
    UNDO_ENABLED      = 0x0020, // changes are recorded for undo
    BURIED            = 0x0040, // never offered as default or replacement
    SAVE_NO_ASK       = 0x0080, // autosave writes the file itself
    NO_BACKUP         = 0x0100, // no backup file when writing
    BINARY_FILE       = 0x0200, // no line-end translation, no final newline added
    CRLF_FILE         = 0x0400, // lines end in CR LF on disk
    ABBREV_MODE       = 0x0800, // typing expands abbreviations
    REWRITE_LINE_ENDS = 0x1000, // line-end rewriting when writing
};

constexpr int BUFFER_NAME_SIZE = 50;  // name, NUL included
constexpr int BUFFER_NAME_STEM = 45;  // characters of a name kept before a "<n>" suffix
constexpr int PATH_SIZE = 256;        // file and dir, NUL included

struct Buffer {
    Line* first_line;       // first visible line; null until the buffer is first selected
    Line* last_line;        // last visible line
    Line* line;             // saved CLine while not current
    int point;              // saved Point
    int linenum;            // saved LineNum
    int max_linenum;        // saved Max_LineNum
    char file[PATH_SIZE];   // file name without directory; "" when none
    char dir[PATH_SIZE];    // directory of the file, ending in "/"
    char name[BUFFER_NAME_SIZE]; // unique among all buffers
    int flags;              // bit set of the flags above
    Narrow* narrow;         // top of the narrowing stack; null when not narrowed
    int nup;                // lines hidden above the visible part
    int ndown;              // lines hidden below the visible part
    Mark* marks;            // top of the mark stack (the mark); null when empty
    Mark* spots;            // top of the spot stack
    Mark* user_marks;       // user marks pointing into this buffer, linked by next
    int modes;              // mode bits; bit 0 = wrap mode
    Keymap* keymap;         // keymap used while current
    Buffer* next;           // next buffer of the ring (less recent)
    Buffer* prev;           // previous buffer of the ring
    char mode_name[13];     // mode name for the status line (at most 12 characters)
    int hits;               // change counter since the last save, read or autosave
    time_t modified_time;   // when the modified flag was last switched on
    time_t file_time;       // reference time for the changed-on-disk check
    File_Stamp disk;        // the file as last read or written (known 0: compare file_time)
    int read_incomplete;    // 1 when its file was not read to the end: never written over it
    Undo_Ring* undo;        // null until the first change with undo enabled
    int tab;                // saved TAB
    int sel_display;        // saved SELECTIVE_DISPLAY
    Mark spot_array[4];     // the first four spots
    Mark mark_array[4];     // the first four marks
    int mark_array_used;    // entries of mark_array in use, 0..4
    int spot_array_used;    // entries of spot_array in use, 0..4
    int visible_marks;      // marks on the stack with MARK_VISIBLE
    char status_line[80];   // buffer-specific status-line format; "" = global one
    void* par_sep;          // script function hooks set by set_buffer_hook
    void* indent_hook;
    void* newline_indent_hook;
    void* wrap_hook;
    int column_colors_on;   // non-zero when column_colors is in use
    unsigned char* column_colors; // column colour table, owned by the buffer (malloc)
    int abbrev_table;       // index of the abbreviation table, -1 for none
    Syntax_Table* syntax_table;
};

// ---- globals that travel with the current buffer ---------------------------

extern int TAB;               // tab width of the current buffer
extern int TAB_DEFAULT;       // tab width given to new buffers (8)
extern int SELECTIVE_DISPLAY; // selective display of the current buffer
// Set at start-up by the keymap and syntax subsystems; given to every new buffer.
extern Keymap* Default_Buffer_Keymap;
extern Syntax_Table* Default_Syntax_Table;

// ---- buffers ---------------------------------------------------------------

Buffer* make_buffer();                  // new empty buffer in the ring, not selected, no lines
void uniquely_name_buffer(const char* name); // names CBuf: name, name<1>, name<2>...
// Gives b a name (at most 49 characters); the only way a buffer's name
// changes, so that the name index stays true.
void set_buffer_name(Buffer* b, const char* name);
Buffer* find_buffer(const char* name);  // exact name first, then ignoring case; null if none
int buffer_exists(Buffer* b);           // 1 if b is in the ring
Buffer* find_file_buffer(const char* path); // buffer visiting that file, or null
int select_buffer(Buffer* b);           // makes b current; 0 if it already was
void move_before_current(Buffer* b);    // b (not CBuf) moves to just before CBuf in the ring
void set_buffer_file(const char* dir, const char* file);
void mark_buffer_modified(int flag);
// True, after reporting "Buffer is read only!", when b is read only: the
// guard of every change a user or script asks for.
bool refuse_read_only(const Buffer* b);
void delete_buffer(Buffer* b);          // b must not be CBuf
int erase_buffer();                     // empties the visible part of CBuf; 1
int goto_line(int n);                   // moves to visible line n (clamped)
Buffer* get_scratch_buffer();           // "*scratch*", created (not selected) when missing
Buffer* other_buffer(Buffer* b);        // a buffer to show when b goes away

// ---- mark and spot stacks ---------------------------------------------------

int push_mark();        // 1
int pop_mark(int go);   // 0 when there is no mark; go: move the point there first
int push_spot();        // 1
int pop_spot();         // 0 when there is no spot; else back to it, 1
void goto_mark(Mark* m);
int count_marks(const Mark* stack); // entries of a stack (for tests and checks)

// ---- simple point motions used by the text store ---------------------------
// (the script-visible motions live with the editing commands)
void text_bob(); // first visible line, Point 0
void text_eob(); // last visible line, Point at its end (before a final newline)
int eol_offset(); // end of CLine: before its final newline (after it in the minibuffer)
// Moves CLine one visible line forward (direction > 0) or back, LineNum in
// step, Point at the line's start; 0, with nothing moved, at the edge.
int step_line(int direction);

} // namespace mox
