// mini/history.h -- the answers of each kind of prompt, recalled with Up and
// Down while the minibuffer reads. At most MAX_HISTORY answers per kind, kept
// for the session.
#pragma once
#include <string>

namespace mox {

constexpr int MAX_HISTORY = 100;

// The kind of the read that starts: file names, buffer names and command
// names share a history each; any other read is known by its prompt.
void history_begin(int (*first)(char*), const char* prompt);
void history_add(const std::string& answer); // the answer of the read that ends
int history_recall(int dir);                 // -1 older, +1 newer; 1 when the text changed
int history_size(const char* kind);          // for tests

} // namespace mox
