// mini/history.cpp -- the answers of each kind of prompt, oldest first, and
// their recall with Up and Down during a read.
#include "mini/history.h"

#include "mini/completion.h"
#include "mini/minibuf.h"
#include "platform/files.h"
#include "text/buffer.h"
#include "edit/buflist.h"
#include "text/insdel.h"

#include <cstring>
#include <deque>
#include <map>

namespace mox {

static std::map<std::string, std::deque<std::string>> Histories;
static std::string Current_Kind; // kind of the active read
static int Recalled = -1;        // index of the answer shown; -1: the text being edited
static std::string Edited;       // that text, kept while older answers are shown

void history_begin(int (*first)(char*), const char* prompt) {
    if (first == find_first_file) Current_Kind = "files";
    else if (first == first_buffer_name) Current_Kind = "buffers";
    else if (first == first_command_name) Current_Kind = "commands";
    else Current_Kind = std::string("prompt:") + (prompt ? prompt : "");
    Recalled = -1;
    Edited.clear();
}

void history_add(const std::string& answer) {
    if (answer.empty()) return;
    auto& h = Histories[Current_Kind];
    // An answer given again moves to the newest place.
    for (auto it = h.begin(); it != h.end(); ++it)
        if (*it == answer) {
            h.erase(it);
            break;
        }
    h.push_back(answer);
    if (static_cast<int>(h.size()) > MAX_HISTORY) h.pop_front();
}

int history_recall(int dir) {
    auto& h = Histories[Current_Kind];
    int n = static_cast<int>(h.size());
    int to;
    if (dir < 0) {
        if (Recalled == 0 || n == 0) return 0;
        if (Recalled < 0) Edited = minibuffer_text();
        to = Recalled < 0 ? n - 1 : Recalled - 1;
    } else {
        if (Recalled < 0) return 0;
        to = Recalled + 1 < n ? Recalled + 1 : -1;
    }
    Recalled = to;
    const std::string& text = to < 0 ? Edited : h[static_cast<size_t>(to)];
    set_minibuffer_text(text.data(), text.size());
    return 1;
}

int history_size(const char* kind) {
    auto it = Histories.find(kind);
    return it == Histories.end() ? 0 : static_cast<int>(it->second.size());
}

} // namespace mox
