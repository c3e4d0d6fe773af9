// edit/buflist.h -- the user's view of the buffer ring: switching to, killing,
// burying and listing buffers, buffer-name completion, and the buffer
// operations scripts call (setbuf, insbuf, delbuf, setbuf_info, replace...).
#pragma once

namespace mox {

struct Buffer;

// ---- globals ---------------------------------------------------------------

// The buffer switch_to_buffer offers by default; null when none. Killing the
// buffer it points to clears it.
extern Buffer* Previous_Buffer;

// ---- operations ------------------------------------------------------------

int setbuf(const char* name);   // makes the named buffer current, creating it; 0 for an empty name
int sw2buf(const char* name);   // setbuf, and shows the buffer in the current window
int bufferp(const char* name);  // 1 when a buffer has the name (case ignored as a fallback)
int insbuf(const char* name);   // inserts that buffer's text at the point
int delbuf(const char* name);   // kills the buffer, asking first when it is modified
void bury_buffer(const char* name); // to the end of the recency order, marked buried
// Sets the current buffer's file, directory (expanded, separator added),
// name (not made unique) and flags.
void setbuf_info(const char* file, const char* dir, const char* name, int flags);
void replace(const char* old_text, const char* new_text); // every occurrence from the point on

// Buffer-name completion for the minibuffer: text holds the prefix on entry
// and receives the next matching name; 0 when there are no more.
int first_buffer_name(char* text);
int next_buffer_name(char* text);

// Commands.
int switch_to_buffer(); // "Switch to buffer:"
int kill_buffer();      // "Kill buffer:"

} // namespace mox
