// platform/process.cpp -- how a command text is taken apart: the direct mode
// "!", the "|" that cancels it, words and output redirections.
#include "platform/process.h"

#include <cstring>

namespace mox {

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Which streams a redirection word sends to its target: ">" at the start of
// the word or after "1" is standard output, after "2" standard error, after
// "&" both.
static int redirect_streams(const std::string& word) {
    size_t gt = word.find('>');
    if (gt == 0) return 1;
    switch (word[gt - 1]) {
    case '2': return 2;
    case '&': return 3;
    default: return 1;
    }
}

ParsedCommand parse_command(const char* cmd) {
    ParsedCommand pc{};
    const char* p = cmd;
    while (is_blank(*p)) p++;
    if (*p == '!') {
        pc.direct = true;
        p++;
        while (is_blank(*p)) p++;
    }
    if (strchr(p, '|')) pc.direct = false;
    pc.text = p;
    if (!pc.direct) return pc;

    std::vector<std::string> words;
    while (*p) {
        while (is_blank(*p)) p++;
        if (!*p) break;
        const char* start = p;
        while (*p && !is_blank(*p)) p++;
        words.emplace_back(start, (size_t)(p - start));
    }
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i].find('>') == std::string::npos) {
            pc.words.push_back(words[i]);
            continue;
        }
        // The redirection word is dropped whole; the next word is the file.
        if (i + 1 >= words.size()) { pc.missing_target = redirect_streams(words[i]); break; }
        pc.redirects.push_back({redirect_streams(words[i]), words[i + 1]});
        i++;
    }
    return pc;
}

} // namespace mox
