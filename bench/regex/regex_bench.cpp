// Runaway check of the pattern matcher: pathological patterns (chains of
// repetitions, back-references) and ordinary ones against 1 MB subjects.
// Each must finish, or be refused with "Pattern too complex.", quickly
// (the aim is 200 ms). Prints the best of three runs per case.
#include <chrono>
#include <cstdio>
#include <string>

#include "qwel/qwel.h"
#include "qwel/regex.h"

using namespace qwel;

// Set by note and read only by the report line. Each run clears it first, so the printed result
// reflects the last of the three runs.
static bool Refused;
static void note(const char*) { Refused = true; }

int main() {
    // Installing note before any matching means an error the matcher raises during a run, such as
    // "Pattern too complex.", sets Refused rather than ending the benchmark.
    Error_Hook = note;
    const int n = 1 << 20;
    std::string as(n, 'a');
    std::string mixed;
    // Each byte is taken from the 8-character string by i % 8, so the subject cycles "ab c\t1_x";
    // for example, i = 9 gives 'b'.
    for (int i = 0; i < n; i++) mixed += "ab c\t1_x"[i % 8];
    std::string words;
    while ((int)words.size() < n) words += "the quick brown fox jumps over the lazy dog 1234\n";
    // The last repeated sentence is cut, so words is exactly n bytes, the same length as the other
    // two subjects.
    words.resize(n);
    struct Case { const char* pattern; const std::string* text; const char* name; };
    const Case cases[] = {
        {".*.*.*.*x", &as, "aaaa"},
        {"a*a*a*a*a*b", &as, "aaaa"},
        {"[a-z]*[a-z]*[a-z]*1", &as, "aaaa"},
        {"a\\{0,255\\}a\\{0,255\\}a\\{0,255\\}a\\{0,255\\}b", &as, "aaaa"},
        {".*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*.*x", &as, "aaaa"},
        {".*aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", &as, "aaaa"},
        {"\\(a*\\)\\1x", &as, "aaaa"},
        {"\\(.*\\)\\1x", &as, "aaaa"},
        {"\\(.*\\)\\(.*\\)\\(.*\\)\\3\\2\\1x", &as, "aaaa"},
        {"[ab]*[^x]*[a-z]*c*y", &mixed, "mixed"},
        {"x*y*z*.*\\d+q", &mixed, "mixed"},
        {"lazy dogs", &words, "words"},
        {"\\<[a-z]+ [0-9]\\{5\\}", &words, "words"},
        {"fox.*cat$", &words, "words"},
    };
    printf("%-52s %-6s %9s  %s\n", "pattern", "text", "best ms", "result");
    for (const Case& c : cases) {
        // The compiled code lives in this stack array for one case only, and r.code points into
        // it, so r is not valid past this loop body.
        unsigned char code[REGEXP_CODE_SIZE];
        Regexp r = {};
        r.pattern = c.pattern;
        r.code = code;
        r.code_size = sizeof code;
        r.case_sensitive = 1;
        // A pattern that does not compile is reported and skipped without timing.
        if (regexp_compile(&r) != 0) { printf("%s: does not compile\n", c.pattern); continue; }
        double best = 1e9;
        const char* m = nullptr;
        // The best time is the minimum over three runs, but m and Refused keep only the third
        // run's outcome.
        for (int k = 0; k < 3; k++) {
            Refused = false;
            // Error_Code is cleared together with Refused, so an error from the previous run does
            // not carry over.
            Error_Code = 0;
            auto t0 = std::chrono::steady_clock::now();
            m = regexp_match(c.text->data(), (int)c.text->size(), &r);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (ms < best) best = ms;
        }
        // %-52.52s pads or truncates the pattern to 52 columns. "refused" takes precedence over
        // the match result.
        printf("%-52.52s %-6s %9.1f  %s\n", c.pattern, c.name, best,
               Refused ? "refused" : m ? "match" : "no match");
    }
    return 0;
}
