// libFuzzer target for the pattern compiler and matcher. Input: one flag
// byte (bit 0: respect case), the pattern up to the first NUL, the subject
// after it. Checks that compilation and matching stay inside their buffers,
// that the registers describe text inside the subject, and that the
// memoised matcher finds exactly what plain backtracking finds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qwel/qwel.h"
#include "qwel/regex.h"

using namespace qwel;

static void quiet(const char*) {}

static void check(bool ok, const char* what) {
    if (!ok) { fprintf(stderr, "regex_fuzz: %s\n", what); abort(); }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int case_sensitive = data[0] & 1;
    const uint8_t* rest = data + 1;
    size_t rest_size = size - 1;
    const uint8_t* nul = (const uint8_t*)memchr(rest, 0, rest_size);
    size_t plen = nul ? (size_t)(nul - rest) : rest_size;
    if (plen > 600) return 0;
    std::string pattern((const char*)rest, plen);
    std::string subject;
    if (nul) subject.assign((const char*)nul + 1, rest_size - plen - 1);
    if (subject.size() > 4096) subject.resize(4096);

    // The code buffer sits at the start of a larger block whose tail must
    // stay untouched.
    unsigned char block[REGEXP_CODE_SIZE + 64];
    memset(block, 0xA5, sizeof block);
    Regexp r = {};
    r.pattern = pattern.c_str();
    r.code = block;
    r.code_size = REGEXP_CODE_SIZE;
    r.case_sensitive = case_sensitive;
    Error_Hook = quiet;
    int status = regexp_compile(&r);
    Error_Code = 0;
    for (size_t i = REGEXP_CODE_SIZE; i < sizeof block; i++) check(block[i] == 0xA5, "code buffer overrun");
    if (status != 0) return 0;
    check(r.min_length >= 0, "negative min_length");
    check(strlen(r.literal) <= 15, "literal too long");

    // A small budget keeps each run short; a refused run proves nothing
    // about the other and is not compared.
    Regexp_Budget_Base = 20000;
    int n = (int)subject.size();
    // An exact-size heap copy lets ASan catch reads past the subject.
    char* text = (char*)malloc(n ? n : 1);
    memcpy(text, subject.data(), n);
    // A refusal ("Pattern too complex.") shows as an error code.
    Regexp_Memo_Enabled = true;
    const char* m = regexp_match(text, n, &r);
    Regexp first = r;
    bool refused = Error_Code != 0;
    Error_Code = 0;
    Regexp_Memo_Enabled = false;
    const char* m2 = regexp_match(text, n, &r);
    Regexp_Memo_Enabled = true;
    refused |= Error_Code != 0;
    Error_Code = 0;
    if (refused) {
        free(text);
        return 0;
    }
    check((m == nullptr) == (m2 == nullptr), "memo changes whether it matches");
    if (m) {
        check(m == text + r.begin[0], "result and begin[0] disagree");
        check(r.begin[0] >= 0 && r.length[0] >= 0 && r.begin[0] + r.length[0] <= n, "match outside the text");
        check(first.begin[0] == r.begin[0] && first.length[0] == r.length[0], "memo changes the match");
        for (int g = 1; g <= 9; g++) {
            check(first.begin[g] == r.begin[g], "memo changes a group start");
            if (r.begin[g] >= 0) check(r.begin[g] <= n, "group start outside the text");
        }
        // The required literal really is in every match.
        if (r.has_literal && !r.is_plain && case_sensitive) {
            std::string found(m, r.length[0]);
            check(found.find(r.literal) != std::string::npos, "required literal missing from the match");
        }
        if (r.is_plain && case_sensitive)
            check(std::string(m, r.length[0]) == pattern, "plain pattern matched other text");
    }
    free(text);
    return 0;
}
