// display/syntax.h -- syntax tables, syntax colouring of displayed lines,
// colour objects and column colours, and the search for a bracket's partner.
#pragma once
#include "platform/console.h"

#include <cstdint>
#include <string>

namespace mox {

struct Buffer;

// ---- records ---------------------------------------------------------------

// Class bits of a syntax table's class table.
enum : uint16_t {
    SYN_WORD = 0x0001, SYN_NUMBER = 0x0002, SYN_DELIMITER = 0x0004, SYN_ESCAPE = 0x0008,
    SYN_STRING = 0x0010, SYN_OPEN = 0x0020, SYN_CLOSE = 0x0040, SYN_COMMENT = 0x0080,
    SYN_OPERATOR = 0x0100, SYN_TAG_OPEN = 0x0200, SYN_TAG_CLOSE = 0x0400,
};

// Flag bits of a table.
enum : int {
    SYN_IGNORE_CASE = 0x0001,  // keywords match ignoring case
    SYN_COLUMN_ONE = 0x0002,   // a line not starting with a blank or digit is a comment
    SYN_C_HINTS = 0x0004,      // "*" lines inside block comments, "//" comments
    SYN_ESCAPE_WORD = 0x0008,  // escape character and the word after it as a keyword
    SYN_TWO_CHAR_START = 0x0100, // the comment start has two characters
    SYN_EOL_COMMENT = 0x0200,  // comments run to the end of the line
};

constexpr int KEYWORD_SETS = 2;
constexpr int KEYWORD_MAX = 20; // longest keyword

struct Syntax_Table {
    unsigned char string_quote;    // opens and closes a string
    unsigned char char_quote;      // a second string-like delimiter
    int flags;                     // SYN_ flag bits
    unsigned char comment_start[2]; // second 0 for a one-character start
    unsigned char comment_end[2];   // second 0 for one character; first 0 or newline: to the line end
    unsigned char escape;          // inside strings the character after it is literal
    unsigned char preprocess;      // a line starting with it is a preprocessor line
    uint16_t classes[256];         // SYN_ class bits per byte
    unsigned char matching[256];   // partner of each bracket, 0 for others
    char name[16];
    char* keywords[KEYWORD_SETS][KEYWORD_MAX]; // per set and length: sorted keywords run together (malloc)
    Syntax_Table* next;            // list, newest first
};

// ---- globals ---------------------------------------------------------------

extern int WANT_SYNTAX_HIGHLIGHT;  // non-zero: buffers with a syntax table or column colours are coloured (1)
extern Syntax_Table* Syntax_Tables; // the named tables, newest first

// ---- tables ----------------------------------------------------------------

void init_default_syntax_table(); // brackets ( ) [ ] { } only; never coloured
Syntax_Table* find_syntax_table(const char* name);
void create_syntax_table(const char* name);
int use_syntax_table(const char* name);         // 0: "Syntax table undefined."
int set_syntax_flags(const char* name, int flags);
void define_syntax_intrinsic(int type, const char* name); // pops the type's own arguments
std::string define_keywords_n(const char* name, const char* list, int n, int set);

// ---- colouring --------------------------------------------------------------

int buffer_is_coloured(const Buffer* b);
void prepare_highlighting();   // for MWindow's buffer, before its lines are drawn
void end_highlighting();
int syntax_colouring_on();     // the lines being drawn are coloured
void highlight_line(Cell* cells, int n); // colours the n displayed cells of a line
int color_number(const char* name);      // -1 for an unknown name
void set_color(const char* object, const char* fg, const char* bg);
void set_color_object(int n, const char* fg, const char* bg);
void set_column_colors(int color, int first, int last);

// ---- brackets ---------------------------------------------------------------

int match_backward(int limit, int c);
int match_forward(int c);
int find_matching_delimiter(int c);
int goto_match();
void blink_match();
int parse_to_point();

} // namespace mox
