// edit/search_intrinsics.cpp -- the search and replace intrinsics and
// variables of the table "Mox".
#include "qwel/qwel.h"
#include "edit/search.h"
#include "platform/messages.h"

namespace mox {

using namespace qwel;

// fsearch and bsearch differ from ffind and bfind only in the third argument (0 against 1) given
// to search_lines, which returns the key's length when it finds it and 0 otherwise.
static int fsearch_intrinsic(const char* key) { return search_lines(key, 1, 0); }
static int bsearch_intrinsic(const char* key) { return search_lines(key, -1, 0); }
static int ffind_intrinsic(const char* key) { return search_lines(key, 1, 1); }
static int bfind_intrinsic(const char* key) { return search_lines(key, -1, 1); }
static int bol_fsearch_intrinsic(const char* key) { return bol_search(key, 1); }
static int bol_bsearch_intrinsic(const char* key) { return bol_search(key, -1); }
// The pattern searches return the match length plus one, so a zero-length match still gives 1 and
// only a failed search gives 0; the point is put back when the search fails.
static int re_fsearch_intrinsic(const char* pattern) { return re_search_keep_point(pattern, 1); }
static int re_bsearch_intrinsic(const char* pattern) { return re_search_keep_point(pattern, -1); }

// When there is no usable match, the error is set and nothing is pushed. Otherwise exactly len
// bytes are pushed, and a null view (len 0) becomes an empty string.
static void regexp_nth_match_intrinsic(int n) {
    const unsigned char* s;
    int len;
    if (!regexp_nth_match(n, &s, &len)) {
        set_error(UNKNOWN_ERROR);
        return;
    }
    push_nstring(s ? reinterpret_cast<const char*>(s) : "", static_cast<size_t>(len));
}

// push_nstring gives 0 on success; the comparison turns that into search_file's rule, where a 0
// result stops the search, so a failed push ends the scan.
static int push_found_line(const unsigned char* line, int len) {
    return push_nstring(reinterpret_cast<const char*>(line), static_cast<size_t>(len)) == 0;
}

// Each matching line is left on the stack and the count is returned; a max above 0 caps that
// count.
static int search_file_intrinsic(const char* file, const char* pattern, int max) {
    return search_file(file, pattern, max, push_found_line);
}

// CASE_SEARCH and REPLACE_PRESERVE_CASE are bound by address, so an assignment from a script
// changes the very globals the searches and replace_chars read.
NameEntry Mox_Search_Intrinsics[] = {
    intrinsic<fsearch_intrinsic>("fsearch"),
    intrinsic<bsearch_intrinsic>("bsearch"),
    intrinsic<ffind_intrinsic>("ffind"),
    intrinsic<bfind_intrinsic>("bfind"),
    intrinsic<bol_fsearch_intrinsic>("bol_fsearch"),
    intrinsic<bol_bsearch_intrinsic>("bol_bsearch"),
    intrinsic<re_fsearch_intrinsic>("re_fsearch"),
    intrinsic<re_bsearch_intrinsic>("re_bsearch"),
    intrinsic<replace_match>("replace_match"),
    intrinsic<regexp_nth_match_intrinsic>("regexp_nth_match"),
    intrinsic<replace_chars>("replace_chars"),
    intrinsic<search_file_intrinsic>("search_file"),
    intrinsic<insert_file_region>("insert_file_region"),
    variable("REPLACE_PRESERVE_CASE", &REPLACE_PRESERVE_CASE),
    variable("CASE_SEARCH", &CASE_SEARCH),
    QWEL_END_TABLE,
};

} // namespace mox
