// mini/completion.cpp -- completion in the minibuffer: the command-name and
// list sources, mini_complete (TAB lists, space completes and then cycles),
// the "*Completions*" window, registered names, the expansion hook and the
// directory listing for scripts.
#include "mini/completion.h"

#include "display/window.h"
#include "edit/buflist.h"
#include "edit/editcmds.h"
#include "keys/commands.h"
#include "keys/dispatch.h"
#include "mini/minibuf.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mox {

int (*First_Completion)(char*) = nullptr;
int (*Next_Completion)(char*) = nullptr;
char Completion_Prefix[256] = "";

static int More_Flag = 0;                  // the last enumeration may still have candidates
static Buffer* Completion_Replaced = nullptr; // buffer the "*Completions*" window showed before; null: no list shown
static int Completion_Text_Windows = 0;    // text windows before the list was shown
static qwel::NameEntry* Expansion_Hook = nullptr;
static qwel::NameEntry* Registered[MAX_REGISTERED_NAMES]; // add_completion, in the order added
static int Registered_Count = 0;

static const char COMPLETIONS[] = "*Completions*";

// Copies at most 255 bytes of s into a 256-byte text.
static void copy_text(char* text, const char* s) { snprintf(text, 256, "%s", s); }

// ---- command names ---------------------------------------------------------------

static int Command_Next = 0;      // next row: commands first, then registered names
static std::string Command_Prefix;

int first_command_name(char* text) {
    for (char* p = text; *p; p++)
        if (*p == '-') *p = '_';
    Command_Prefix = text;
    Command_Next = 0;
    return next_command_name(text);
}

int next_command_name(char* text) {
    for (;;) {
        const char* name = Command_Next < COMMAND_COUNT ? Command_Table[Command_Next].name : nullptr;
        if (!name) {
            int r = Command_Next - COMMAND_COUNT;
            if (r >= Registered_Count) return 0;
            name = Registered[r]->name;
        }
        Command_Next++;
        if (strncmp(name, Command_Prefix.c_str(), Command_Prefix.size()) == 0) {
            copy_text(text, name);
            return 1;
        }
    }
}

// ---- list items ------------------------------------------------------------------

static std::string List_Items;   // the list of the current read
static size_t List_Next = 0;     // offset of the next item
static std::string List_Prefix;

void set_completion_list_items(const std::string& items) {
    List_Items = items;
    List_Next = 0;
}

int first_list_item(char* text) {
    List_Prefix = text;
    List_Next = 0;
    return next_list_item(text);
}

int next_list_item(char* text) {
    while (List_Next <= List_Items.size()) {
        size_t comma = List_Items.find(',', List_Next);
        if (comma == std::string::npos) comma = List_Items.size();
        std::string item = List_Items.substr(List_Next, comma - List_Next);
        List_Next = comma + 1;
        if (item.compare(0, List_Prefix.size(), List_Prefix) == 0 && item.size() >= List_Prefix.size()) {
            copy_text(text, item.c_str());
            return 1;
        }
    }
    return 0;
}

// ---- the completion window ---------------------------------------------------------

int completion_window_shown() { return Completion_Replaced != nullptr; }

void forget_completion_window() { Completion_Replaced = nullptr; }

// Cycles windows until w is current (w must be in the ring).
static void go_to(Window* w) {
    Window* start = MWindow;
    while (MWindow != w) {
        other_window();
        if (MWindow == start) break;
    }
}

// The list goes away from whichever window shows it, the window the read
// began in included (a split can leave the list there), so no window is
// left to show a stray buffer; the read's own window is the one kept.
void close_completion_window() {
    if (!Completion_Replaced) return;
    Buffer* replaced = Completion_Replaced;
    Buffer* list = find_buffer(COMPLETIONS);
    std::vector<Window*> showing;
    Window* w = MWindow;
    do {
        if (!is_message_window(w) && list && w->buffer == list) showing.push_back(w);
        w = w->next;
    } while (w != MWindow);
    for (Window* v : showing) {
        go_to(v);
        list->flags &= ~BUFFER_MODIFIED;
        if (buffer_exists(replaced)) sw2buf(replaced->name);
        touch_window_rows(MWindow, 0);
    }
    if (list) delbuf(COMPLETIONS);
    if (Completion_Text_Windows == 1) {
        if (Mini_Return_Window) go_to(Mini_Return_Window);
        one_window();
    }
    Completion_Replaced = nullptr;
}

// Shows "*Completions*" in another window, remembering what that window showed.
static void show_completion_window() {
    Completion_Text_Windows = nwindows() - 1;
    Window* split_from = Mini_Return_Window ? Mini_Return_Window : MWindow;
    Buffer* replaced = split_from->buffer;
    Window* shown[64];
    Buffer* showed[64];
    int n = 0;
    Window* w = MWindow;
    do {
        if (n < 64) { shown[n] = w; showed[n++] = w->buffer; }
        w = w->next;
    } while (w != MWindow);
    pop2buf(COMPLETIONS);
    for (int i = 0; i < n; i++)
        if (shown[i] == MWindow) replaced = showed[i];
    Completion_Replaced = replaced;
    text_bob();
}

// ---- mini_complete -------------------------------------------------------------------

// Buffer names compare ignoring the case of A-Z, as their completion does.
static bool same_char(char a, char b, bool fold) {
    if (fold) {
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    }
    return a == b;
}

// result keeps the longest common prefix of itself and candidate.
static void shorten_to_common(char* result, const char* candidate, bool fold) {
    int i = 0;
    while (result[i] && candidate[i] && same_char(result[i], candidate[i], fold)) i++;
    result[i] = 0;
}

// The expansion hook on the text: 1 when it expanded into result, 0 when it
// declined, -1 when it failed (the hook is then removed).
static int run_expansion_hook(const char* text, char* result) {
    int flag;
    if (qwel::push_string(text) == 0) qwel::call_function(Expansion_Hook);
    if (Error_Code || qwel::pop_integer(&flag)) return -1;
    if (!flag) return 0;
    char* s;
    int must_free;
    if (qwel::pop_string(&s, &must_free)) return -1;
    copy_text(result, s);
    if (must_free) free(s);
    return 1;
}

static void select_minibuffer_window() {
    while (!is_message_window(MWindow)) {
        Window* start = MWindow;
        other_window();
        if (MWindow == start) break;
    }
    if (Minibuffer) select_buffer(Minibuffer);
}

int mini_complete() {
    if (!First_Completion) return self_insert_cmd();
    bool buffers = First_Completion == first_buffer_name;
    bool tab = LAST_CHAR == '\t';
    bool again = Last_Command_Function == reinterpret_cast<const void*>(&mini_complete);
    char text[256];
    copy_text(text, minibuffer_text().c_str());
    char result[256] = "";
    char buf[256];
    int count = 0;
    bool expanded = false;

    bool cycling = LAST_CHAR == ' ' && again;
    if (cycling) {
        // Cycling: the next candidate, or the first one again.
        copy_text(buf, text);
        int got = More_Flag && Next_Completion(buf);
        if (!got) {
            copy_text(buf, Completion_Prefix);
            got = First_Completion(buf);
        }
        More_Flag = got;
        if (got) {
            count = 1;
            copy_text(result, buf);
        }
    } else {
        copy_text(Completion_Prefix, text);
        int e = 0;
        if (!prefix_argument_pending() && First_Completion == find_first_file && Expansion_Hook) {
            e = run_expansion_hook(text, result);
            if (e < 0) {
                Expansion_Hook = nullptr;
                error("Error encounter during expansion.  Disabling expansion hook.");
                return 1;
            }
            if (e > 0) {
                copy_text(Completion_Prefix, result);
                expanded = true;
            }
        }
        if (!expanded) {
            if (tab) {
                setbuf(COMPLETIONS);
                erase_buffer();
                CBuf->flags |= BURIED;
                insert_string("!!! Use Page Up/Down keys to scroll this window. !!!\n");
            }
            copy_text(buf, text);
            for (int got = First_Completion(buf); got; got = Next_Completion(buf)) {
                if (++count == 1) copy_text(result, buf);
                else shorten_to_common(result, buf, buffers);
                if (tab) {
                    insert_string(buf);
                    insert_string("\n");
                }
            }
            More_Flag = 0;
            if (buffers && count) {
                copy_text(buf, result);
                for (int got = First_Completion(buf); got; got = Next_Completion(buf))
                    if (strcmp(buf, result) == 0) {
                        More_Flag = 1;
                        break;
                    }
            }
            if (tab) select_minibuffer_window();
            if (count >= 2 && tab && !completion_window_shown()) show_completion_window();
        }
    }

    select_minibuffer_window();
    if (!count && !expanded) {
        error("No Match!");
        return 1;
    }
    set_minibuffer_text(result, strlen(result));
    // Stepping through the candidates is not a sole completion.
    if (count == 1 && !expanded && again && !cycling) message("[Sole Completion.]");
    return 1;
}

// ---- registered names and the expansion hook ------------------------------------------

int add_completion(const char* name) {
    if (!qwel::is_defined(name)) {
        error("Undefined Symbol.");
        return 0;
    }
    if (Registered_Count >= MAX_REGISTERED_NAMES) {
        error("Completion Quota Exceeded.");
        return 0;
    }
    Registered[Registered_Count++] = qwel::get_name(name);
    return 1;
}

void add_completions_from_stack() {
    int n;
    if (qwel::pop_integer(&n)) return;
    while (n > 0) {
        n--;
        char* s;
        int must_free;
        if (qwel::pop_string(&s, &must_free)) return;
        add_completion(s);
        if (must_free) free(s);
        if (Error_Code) return;
    }
}

void set_expansion_hook(const char* name) {
    Expansion_Hook = qwel::get_function(name);
    if (!Expansion_Hook) error("The expansion hook has not been defined.");
}

int directory(const char* pattern) {
    char buf[256];
    copy_text(buf, pattern);
    int n = 0;
    for (int got = find_first_file(buf); got; got = find_next_file(buf)) {
        if (qwel::push_string(buf)) break;
        n++;
    }
    return n;
}

} // namespace mox
