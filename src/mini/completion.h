// mini/completion.h -- completion in the minibuffer: the candidate sources
// (files, buffers, commands and registered names, a given list), TAB and
// space (mini_complete), the "*Completions*" list window, the registered
// names of add_completion and the expansion hook.
#pragma once
#include <string>

namespace mox {

// ---- globals ---------------------------------------------------------------

// The source of the current read, or null for none. Each takes a 256-byte
// text holding the prefix on entry and writes a candidate into it.
extern int (*First_Completion)(char*);
extern int (*Next_Completion)(char*);
extern char Completion_Prefix[256]; // the text the last completion started from

constexpr int MAX_REGISTERED_NAMES = 100;

// ---- sources -----------------------------------------------------------------

// Internal commands in table order, then the registered names in the order
// added; "-" in the prefix counts as "_".
int first_command_name(char* text);
int next_command_name(char* text);
// The items of a comma-separated list that begin with the text.
// set_completion_list makes the list the source of the next read;
// set_completion_list_items gives the read that starts its items.
void set_completion_list(const std::string& items);
void set_completion_list_items(const std::string& items);
int first_list_item(char* text);
int next_list_item(char* text);

// ---- the completion window ---------------------------------------------------

int completion_window_shown();  // "*Completions*" is shown for the current read
void close_completion_window(); // puts back the buffer it replaced, deletes "*Completions*"
void forget_completion_window();

// ---- script operations -------------------------------------------------------

int add_completion(const char* name);  // "Undefined Symbol.", "Completion Quota Exceeded."
void add_completions_from_stack();     // _add_completion
void set_expansion_hook(const char* name);
int directory(const char* pattern);    // pushes every match, returns their count

} // namespace mox
