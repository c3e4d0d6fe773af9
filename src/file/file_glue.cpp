// file/file_glue.cpp -- the file layer's calls into other subsystems (see
// file_glue.h).
#include "file/file_glue.h"

#include "display/window.h"
#include "edit/motion.h"
#include "main/messages.h"
#include "main/stubs.h"
#include "mini/minibuf.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "text/buflist.h"

#include <cstdlib>
#include <cstring>

namespace mox {

// ---- hooks ----------------------------------------------------------------

int run_hook_with_strings(const char* name, const char* a, const char* b) {
    return qwel::run_hook(name, a, b);
}

int run_hook_for_string(const char* name, const char* a, const char* b, char** out) {
    *out = nullptr;
    if (!qwel::run_hook(name, a, b)) return 0;
    // A hook that left no string leaves the stack error pending; the write
    // that follows then stops before it can touch the file.
    char* s;
    int must_free;
    if (qwel::pop_string(&s, &must_free)) return 1;
    *out = strdup(s);
    if (must_free) free(s);
    return 1;
}

int ask_yes_no(const char* prompt) { return get_yes_no(prompt); }

// ---- motion ---------------------------------------------------------------

void goto_beginning_of_buffer() { bob(); }
void goto_end_of_buffer() { eob(); }

// ---- buffers and windows --------------------------------------------------

void kill_buffer(Buffer* b) { delbuf(b->name); }

void set_previous_buffer(Buffer* b) { Previous_Buffer = b; }

void show_current_buffer() { window_set_buffer(CBuf); }

void request_full_update() { full_update_pending = 1; }

} // namespace mox
