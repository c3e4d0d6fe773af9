// text/prompt.h -- how the layers below the minibuffer ask their questions:
// the minibuffer fills these in at start-up. Until then (and in tests that do
// not start it) every question counts as aborted.
#pragma once

namespace mox {

struct PromptOps {
    // The completion source of the next read: each function takes a 256-byte
    // text holding the prefix and writes a candidate into it; 1 with one.
    void (*set_completion)(int (*first)(char*), int (*next)(char*));
    // A line read with a prompt, a default and an initial text (both may be
    // null): malloc'd, or null when aborted.
    char* (*read)(const char* prompt, const char* dflt, const char* initial);
    int (*yes_no)(const char* question); // 1 yes, 0 no, -1 aborted
    int (*exit_mini)();                  // ends the read (Return in the minibuffer)
};
extern PromptOps Prompt_Ops;

} // namespace mox
