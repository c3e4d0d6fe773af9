// edit/buflist.cpp -- the buffer list: switching, killing, burying and
// listing buffers, buffer-name completion, and the buffer operations that
// scripts reach.
#include "edit/buflist.h"

#include "display/window.h"
#include "edit/search.h"
#include "platform/messages.h"
#include "edit/search.h"
#include "file/file_write.h"
#include "platform/keyboard.h"
#include "platform/files.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/prompt.h"
#include "text/region.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace mox {

Buffer* Previous_Buffer = nullptr;

// Copies at most max_chars bytes and always terminates, so dst needs max_chars + 1 bytes. memmove
// lets src and dst overlap.
static void copy_bounded(char* dst, const char* src, size_t max_chars) {
    size_t n = strnlen(src, max_chars);
    memmove(dst, src, n);
    dst[n] = 0;
}

// ---- selecting -------------------------------------------------------------

int setbuf(const char* name) {
    // A null or empty name is an error, not a request for an unnamed buffer.
    if (!name || !*name) {
        error("set_buffer: Buffer name is NULL");
        return 0;
    }
    if (Buffer* b = find_buffer(name)) {
        select_buffer(b);
        return 1;
    }
    // A new buffer inherits the current buffer's directory and has no file. uniquely_name_buffer
    // takes no buffer argument, so b is selected before it runs.
    Buffer* b = make_buffer();
    copy_bounded(b->dir, CBuf->dir, sizeof b->dir - 1);
    b->file[0] = 0;
    select_buffer(b);
    uniquely_name_buffer(name);
    return 1;
}

int sw2buf(const char* name) {
    Buffer* old = CBuf;
    if (!setbuf(name)) return 0;
    window_set_buffer(CBuf);
    // A buffer whose name begins with a space never becomes Previous_Buffer, so switch_to_buffer
    // does not offer it.
    if (CBuf != old && CBuf->name[0] != ' ') Previous_Buffer = old;
    return 1;
}

int bufferp(const char* name) { return find_buffer(name) ? 1 : 0; }

int insbuf(const char* name) {
    Buffer* b = find_buffer(name);
    if (!b) {
        error("Unable to find buffer.");
        return 0;
    }
    insert_buffer_contents(b);
    return 1;
}

// ---- killing ---------------------------------------------------------------

// Shows r in window w (every window that showed a buffer about to go).
static void show_in_window(Window* w, Buffer* r) {
    // window_set_buffer(Buffer*) acts on MWindow, so w is made current only for that call and the
    // caller's window is put back.
    Window* cur = MWindow;
    MWindow = w;
    window_set_buffer(r);
    MWindow = cur;
}

int delbuf(const char* name) {
    Buffer* b = find_buffer(name);
    if (!b) {
        error("Buffer does not exist.");
        return 0;
    }
    Buffer* old = CBuf;
    // b is selected before the prompt so that write_buffer_cmd saves b rather than the caller's
    // buffer. Every early return reselects old.
    select_buffer(b);
    // A name beginning with a space is killed without asking, even when modified.
    if (name[0] != ' ' && (b->flags & BUFFER_MODIFIED)) {
        flush(format_message("Buffer %s modified. Kill, Save First, Abort: [KSA]", name).c_str());
        int key = read_key();
        // Any key other than k or s, in either case, aborts. s saves first, and a failed save also
        // aborts and keeps the buffer.
        if (key != 'k' && key != 'K' && key != 's' && key != 'S') {
            select_buffer(old);
            error("Aborted.");
            return 0;
        }
        message("");
        if (key == 's' || key == 'S') {
            write_buffer_cmd();
            if (Error_Code) {
                select_buffer(old);
                return 0;
            }
        }
    }
    // The scratch buffer is only emptied, never deleted.
    if (get_scratch_buffer() == b) {
        erase_buffer();
        select_buffer(old);
        return 1;
    }
    Buffer* r;
    // Every window showing b switches to r. Walking the ring from MWindow until it comes back
    // visits each window once.
    if (count_windows_showing(b)) {
        r = other_buffer(b);
        Window* w = MWindow;
        do {
            if (w->buffer == b) {
                touch_window_rows(w, 0);
                show_in_window(w, r);
            }
            w = w->next;
        } while (w != MWindow);
    } else {
        r = get_scratch_buffer();
    }
    // After delete_buffer neither Previous_Buffer nor old may point at b. If the caller's buffer
    // was b, r becomes current instead.
    if (Previous_Buffer == b) Previous_Buffer = nullptr;
    if (old == b) old = r;
    select_buffer(old);
    delete_buffer(b);
    return 1;
}

void bury_buffer(const char* name) {
    Buffer* b = find_buffer(name);
    // Nothing happens for an unknown name, for the current buffer, or for a buffer already just
    // before the current one in the ring.
    if (!b || b == CBuf || b->next == CBuf) return;
    move_before_current(b);
    b->flags |= BURIED;
}

// ---- buffer information ----------------------------------------------------

void setbuf_info(const char* file, const char* dir, const char* name, int flags) {
    copy_bounded(CBuf->file, file, PATH_SIZE - 1);
    CBuf->disk.known = 0;   // another file, perhaps: compare by time only
    char d[PATH_SIZE + 1];
    copy_bounded(d, dir, PATH_SIZE - 1);
    size_t n = strlen(d);
    // A directory longer than one character gets a trailing '/', e.g. "src" becomes "src/"; "/"
    // and "" stay as they are. d has PATH_SIZE + 1 bytes, so the separator and terminator fit
    // after PATH_SIZE - 1 copied characters.
    if (n > 1 && d[n - 1] != '/') {
        d[n] = '/';
        d[n + 1] = 0;
    }
    copy_bounded(CBuf->dir, expand_filename(d), PATH_SIZE - 1);
    set_buffer_name(CBuf, name);
    CBuf->flags = flags;
}

// ---- replace ---------------------------------------------------------------

void replace(const char* old_text, const char* new_text) {
    if (refuse_read_only(CBuf)) return;
    // push_spot and pop_spot return the point to where the replacement started.
    push_spot();
    int n = static_cast<int>(strlen(old_text));
    if (search_lines(old_text, 1, 0)) {
        while (search_lines(old_text, 1, 0)) {
            replace_chars(n, new_text);
            if (Error_Code) break;
        }
    }
    pop_spot();
}

// ---- buffer-name completion ------------------------------------------------

static Buffer* Completion_Next = nullptr; // the next buffer of the walk
static size_t Completion_Prefix = 0;     // characters of the prefix being completed

// The walk starts at the buffer after Mini_Buffer. The prefix length is remembered because text is
// overwritten with each match.
int first_buffer_name(char* text) {
    if (!Mini_Buffer) return 0;
    Completion_Next = Mini_Buffer->next;
    Completion_Prefix = strlen(text);
    return next_buffer_name(text);
}

int next_buffer_name(char* text) {
    if (!Mini_Buffer || !Completion_Next) return 0;
    // The walk stops on reaching Mini_Buffer again, so each buffer is offered at most once per
    // walk. Space-named buffers are skipped, and the prefix is compared without case, e.g. "ma"
    // matches "Makefile".
    while (Completion_Next != Mini_Buffer) {
        Buffer* b = Completion_Next;
        Completion_Next = b->next;
        if (b->name[0] == ' ') continue;
        if (strncasecmp(b->name, text, Completion_Prefix) != 0) continue;
        strcpy(text, b->name);
        return 1;
    }
    // Clearing Completion_Next makes later calls return 0 until first_buffer_name starts a new
    // walk.
    Completion_Next = nullptr;
    return 0;
}

// ---- commands --------------------------------------------------------------

int kill_buffer() {
    // The answer is heap memory released with free. A null answer ends the command with 0 and
    // kills nothing.
    Prompt_Ops.set_completion(first_buffer_name, next_buffer_name);
    char* answer = Prompt_Ops.read("Kill buffer:", CBuf->name, nullptr);
    if (!answer) return 0;
    delbuf(answer);
    free(answer);
    return 1;
}

int switch_to_buffer() {
    Prompt_Ops.set_completion(first_buffer_name, next_buffer_name);
    Buffer* def = Previous_Buffer;
    // The default falls back to other_buffer when the remembered buffer is missing, current,
    // space-named or buried. That fallback is then remembered in Previous_Buffer.
    if (!def || def == CBuf || def->name[0] == ' ' || (def->flags & BURIED)) {
        def = other_buffer(CBuf);
        Previous_Buffer = def;
    }
    char* answer = Prompt_Ops.read("Switch to buffer:", def->name, nullptr);
    if (!answer) return 0;
    sw2buf(answer);
    free(answer);
    return 1;
}

} // namespace mox
