// edit/search_intrinsics.cpp -- the search and replace intrinsics and
// variables of the table "Mox", and the program's `suspend`, which no other
// part of the table provided.
#include "qwel/qwel.h"
#include "edit/search.h"
#include "platform/messages.h"

namespace mox {

using namespace qwel;

static int fsearch_intrinsic(char* key) { return search_lines(key, 1, 0); }
static int bsearch_intrinsic(char* key) { return search_lines(key, -1, 0); }
static int ffind_intrinsic(char* key) { return search_lines(key, 1, 1); }
static int bfind_intrinsic(char* key) { return search_lines(key, -1, 1); }
static int bol_fsearch_intrinsic(char* key) { return bol_search(key, 1); }
static int bol_bsearch_intrinsic(char* key) { return bol_search(key, -1); }
static int re_fsearch_intrinsic(char* pattern) { return re_search_keep_point(pattern, 1); }
static int re_bsearch_intrinsic(char* pattern) { return re_search_keep_point(pattern, -1); }
static int replace_match_intrinsic(char* text, int* literal) { return replace_match(text, *literal); }
static int replace_chars_intrinsic(int* n, char* text) { return replace_chars(*n, text); }

static void regexp_nth_match_intrinsic(int* n) {
    const unsigned char* s;
    int len;
    if (!regexp_nth_match(*n, &s, &len)) {
        set_error(UNKNOWN_ERROR);
        return;
    }
    push_nstring(s ? reinterpret_cast<const char*>(s) : "", static_cast<size_t>(len));
}

static int push_found_line(const unsigned char* line, int len) {
    return push_nstring(reinterpret_cast<const char*>(line), static_cast<size_t>(len)) == 0;
}

static int search_file_intrinsic(char* file, char* pattern, int* max) {
    return search_file(file, pattern, *max, push_found_line);
}

static int insert_file_region_intrinsic(char* file, char* begin, char* end) {
    return insert_file_region(file, begin, end);
}

NameEntry Mox_Search_Intrinsics[] = {
    QWEL_INTRINSIC("fsearch", fsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("bsearch", bsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("ffind", ffind_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("bfind", bfind_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("bol_fsearch", bol_fsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("bol_bsearch", bol_bsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("re_fsearch", re_fsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("re_bsearch", re_bsearch_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("replace_match", replace_match_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("regexp_nth_match", regexp_nth_match_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("replace_chars", replace_chars_intrinsic, 2, INT_TYPE),
    QWEL_INTRINSIC("search_file", search_file_intrinsic, 3, INT_TYPE),
    QWEL_INTRINSIC("insert_file_region", insert_file_region_intrinsic, 3, INT_TYPE),
    QWEL_VARIABLE("REPLACE_PRESERVE_CASE", &REPLACE_PRESERVE_CASE, INT_TYPE, false),
    QWEL_VARIABLE("CASE_SEARCH", &CASE_SEARCH, INT_TYPE, false),
    QWEL_END_TABLE,
};

} // namespace mox
