// edit/search.h -- plain and pattern searches over the lines of the current
// buffer, the access to the last pattern match, searches in files and the
// replacement of characters at the point. A match never spans two lines; a
// line's text includes its final newline.
#pragma once

namespace mox {

// ---- records ---------------------------------------------------------------

// A prepared search key (Horspool skip table). One static record is shared by
// the plain searches, the pre-search of the pattern searches and search_file.
// Ignoring case, a text byte c matches a key byte when upper(c) equals the
// key's upper-case form; the skip table and the anchor bytes cover every
// byte of that class, whatever pairs define_case has made.
struct SearchKey {
    int case_sensitive;       // non-zero: bytes compared as they are; 0: through the upper-case table
    unsigned char key[256];   // the key, NUL-terminated; upper-cased when case is ignored
    unsigned short skip[256]; // shift for each byte value (indexed by the raw text byte)
    int length;               // bytes in the key, 1..255
    int direction;            // > 0 forward, <= 0 backward
    // The block scan looks at 16 starts at once for the key's first and last
    // bytes, each matched as one of two text byte values.
    unsigned char first_bytes[2]; // the text bytes that match key[0] (the same twice when one does)
    unsigned char last_bytes[2];  // the text bytes that match key[length - 1]
    int blocks;                   // 1: the block scan may be used; 0: a class has three bytes or more
};

// ---- globals ---------------------------------------------------------------

extern SearchKey Search_Key;
extern int CASE_SEARCH;           // 0: searches ignore case (default); else respect it
extern int REPLACE_PRESERVE_CASE; // non-zero: replace_chars keeps the case pattern of the old text

// ---- the engine ------------------------------------------------------------

// The key length; 0 for an empty key; -1 (after "Search string too long.")
// for a key of 256 bytes or more.
int prepare_search_key(const unsigned char* key, int n, int direction, int case_sensitive, SearchKey* k);
int prepare_search_key(const char* key, int direction, int case_sensitive, SearchKey* k);
// The start of the match in [start, end), or null: the first one forward,
// the right-most one backward.
const unsigned char* find_key(const unsigned char* start, const unsigned char* end, const SearchKey* k);

// ---- searches in the buffer ------------------------------------------------

int search_lines(const char* key, int direction, int budget); // key length when found, else 0
int bol_search(const char* key, int direction);               // 1 when found
int re_search(const char* pattern, int direction);            // match length + 1, else 0
int re_search_keep_point(const char* pattern, int direction); // re_fsearch/re_bsearch: the point is put back on failure

// The last pattern match. replace_match: 1 done, 0 refused.
int replace_match(const char* replacement, int literal);
// Group n of the last match into *out/*len (a view into CLine). Returns 0
// when there is no usable match (the caller sets Error_Code -3), 1 otherwise
// (*len 0 for group 0, a group outside 1..9 or an unset group).
int regexp_nth_match(int n, const unsigned char** out, int* len);

// ---- files and characters --------------------------------------------------

// Calls push(line, len) for each matching line of the file (stops when it
// returns 0 or the count reaches max > 0). Result the count.
int search_file(const char* file, const char* pattern, int max, int (*push)(const unsigned char*, int));
int insert_file_region(const char* file, const char* begin, const char* end); // lines inserted, -1: no file
int replace_chars(int n, const char* text);                   // bytes inserted

} // namespace mox
