// file/file_glue.cpp -- the file layer's calls into other subsystems (see
// file_glue.h). Where the real operation is not built yet, the least that
// does the designed thing lives here.
#include "file/file_glue.h"

#include "display/window.h"
#include "main/messages.h"
#include "text/buffer.h"
#include "text/buflist.h"

namespace mox {

// ---- hooks ----------------------------------------------------------------

int run_hook_with_strings(const char*, const char*, const char*) { return 0; }

int run_hook_for_string(const char*, const char*, const char*, char** out) {
    *out = nullptr;
    return 0;
}

// ---- motion and regions ---------------------------------------------------

void goto_beginning_of_buffer() { text_bob(); }
void goto_end_of_buffer() { text_eob(); }

// check_region: text/region.cpp.

// ---- buffers and windows --------------------------------------------------

void kill_buffer(Buffer* b) {
    Buffer* r = other_buffer(b);
    if (CBuf == b) select_buffer(r);
    if (MWindow) {
        Window* cur = MWindow;
        Window* w = cur;
        do {
            if (w->buffer == b) {
                MWindow = w;
                window_set_buffer(r);
            }
            w = w->next;
        } while (w != cur);
        MWindow = cur;
    }
    delete_buffer(b);
}

void set_previous_buffer(Buffer* b) {
    if (b && b->name[0] != ' ') Previous_Buffer = b;
}

void show_current_buffer() { window_set_buffer(CBuf); }

void request_full_update() { full_update_pending = 1; }

} // namespace mox
