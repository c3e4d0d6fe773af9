// mini/minibuf.cpp -- the minibuffer's reads: activating the message-line
// window, the nested command loop, the answer, yes/no questions, and the
// commands and script operations built on a read (evaluate_cmd, read_mini,
// read_with_completion, evalbuffer, pop2buf_whatbuf).
#include "mini/minibuf.h"

#include "display/screen.h"
#include "display/window.h"
#include "edit/buflist.h"
#include "edit/motion.h"
#include "keys/dispatch.h"
#include "keys/macro.h"
#include "mini/completion.h"
#include "mini/history.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "qwel/qwel.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/prompt.h"
#include "text/recovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace mox {

Buffer* Minibuffer = nullptr;
int MINIBUFFER_ACTIVE = 0;

static int Exit_Flag = 0; // set by exit_mini: the read loop ends

// What the next read completes from: set before a read, taken over by the
// read that activates, so that a read refused while another is active does
// not disturb the active one.
struct Pending_Source {
    int (*first)(char*);
    int (*next)(char*);
    std::string list; // the items of a list source
};
static Pending_Source Pending{};

// ---- start-up ----------------------------------------------------------------

static char* read_three(const char* prompt, const char* dflt, const char* initial) {
    return read_from_minibuffer(prompt, dflt, initial);
}

void init_minibuffer() {
    if (Minibuffer) return;
    Buffer* cur = CBuf;
    Buffer* b = make_buffer();
    if (!b) exit_error("main: Allocation Failure");
    CBuf = b; // naming works on the current buffer
    uniquely_name_buffer(" <mini>");
    CBuf = cur;
    if (cur) memcpy(b->dir, cur->dir, sizeof b->dir);
    Minibuffer = b;
    create_message_window();
    Mini_Line_Motion = history_recall;
    Prompt_Ops = {
        .set_completion = set_completion_functions,
        .read = read_three,
        .yes_no = get_yes_no,
        .exit_mini = exit_mini,
    };
}

// ---- the minibuffer's text ---------------------------------------------------

std::string minibuffer_text() {
    std::string s;
    for (Line* l = Minibuffer->first_line; l; l = l->next) {
        s.append(reinterpret_cast<const char*>(line_text(l)), static_cast<size_t>(l->len));
        if (l == Minibuffer->last_line) break;
    }
    return s;
}

void set_minibuffer_text(const char* s, size_t n) {
    erase_buffer();
    insert_text(s, static_cast<int>(n));
}

// ---- activation ----------------------------------------------------------------

static Window* window_before(Window* w) {
    Window* p = w;
    while (p->next != w) p = p->next;
    return p;
}

static int window_in_ring(Window* w) {
    if (!w || !MWindow) return 0;
    Window* v = MWindow;
    do {
        if (v == w) return 1;
        v = v->next;
    } while (v != MWindow);
    return 0;
}

// Cycles windows until the message-line window is current; fatal when it is
// not in the ring.
static void go_to_message_window() {
    Window* start = MWindow;
    while (!is_message_window(MWindow)) {
        other_window();
        if (MWindow == start) exit_error("Internal Error:  no window!");
    }
}

// 0 when a read is already active (the message-line window is then current).
static int activate_minibuffer() {
    if (Mini_Buffer) {
        go_to_message_window();
        return 0;
    }
    Mini_Buffer = Minibuffer;
    Window* w = MWindow;
    Window* p = window_before(w);
    p->next = Message_Window;
    Message_Window->next = w;
    Message_Window->column = 1;
    Mini_Return_Window = w;
    save_window_point();
    MWindow = Message_Window;
    select_buffer(Minibuffer);
    window_set_buffer(Message_Window, Minibuffer);
    MINIBUFFER_ACTIVE = 1;
    erase_buffer();
    push_mark();
    return 1;
}

// The message-line window leaves the ring; back is made current (else the
// window current when the read began).
static void deactivate_minibuffer(Window* back) {
    if (is_message_window(MWindow) && MWindow->next != MWindow) other_window();
    if (Message_Window->next != Message_Window) {
        window_before(Message_Window)->next = Message_Window->next;
        Message_Window->next = Message_Window;
    }
    Window* target = window_in_ring(back) ? back : Mini_Return_Window;
    if (window_in_ring(target)) {
        Window* start = MWindow;
        while (MWindow != target) {
            other_window();
            if (MWindow == start) break;
        }
    } else {
        restore_window_point();
    }
    touch_window();
    Mini_Return_Window = nullptr;
    Mini_Prompt.clear();
    Mini_Buffer = nullptr;
}

// ---- the read ------------------------------------------------------------------

void (*Mini_Command_Step)() = nullptr;

static void build_prompt(const char* prompt, const char* dflt) {
    std::string p;
    if (prompt && *prompt) {
        p = prompt;
        p += ' ';
    }
    if (dflt && *dflt) p += format_message("(default: %s) ", dflt);
    // A prompt longer than the message line's 255 bytes is cut.
    if (p.size() > 255) p.resize(255);
    Mini_Prompt = p;
}

void set_completion_functions(int (*first)(char*), int (*next)(char*)) {
    Pending.first = first;
    Pending.next = next;
    Pending.list.clear();
}

void set_completion_list(const std::string& items) {
    Pending.first = first_list_item;
    Pending.next = next_list_item;
    Pending.list = items;
}

char* read_from_minibuffer(const char* prompt, const char* dflt, const char* initial, int* len) {
    Pending_Source source = std::move(Pending);
    Pending = Pending_Source{};
    Window* back = is_message_window(MWindow) ? nullptr : MWindow;
    Buffer* was_current = CBuf;
    if (!Minibuffer || !MWindow || !Mini_Command_Step) return nullptr; // before start-up has made them
    if (!activate_minibuffer()) return nullptr;
    First_Completion = source.first;
    Next_Completion = source.next;
    if (source.first == first_list_item) set_completion_list_items(source.list);
    history_begin(source.first, prompt);
    build_prompt(prompt, dflt);
    if (initial && *initial) insert_text(initial, static_cast<int>(strlen(initial)));
    update(nullptr, 0, 0);

    while (!Exit_Flag) {
        try {
            Mini_Command_Step();
            // In the batch modes nothing clears an abort, so it ends the read
            // whichever window is current.
            if (Keyboard_Quit && (is_message_window(MWindow) || BATCH)) break;
            update(nullptr, 0, 0);
        } catch (const RecoveryJump&) {
            // The text store ran out of memory in a command; the read goes on.
            qwel::restart_interpreter(1);
            update(nullptr, 0, 0);
        }
    }

    if (Exit_Flag && !EXECUTING_MACRO && !prefix_argument_pending() && !MWindow->trashed &&
        input_count() == 0 && !BATCH)
        console_ops->move_cursor(SCREEN_HEIGHT - 1, 0);
    exit_mini();
    Exit_Flag = 0;
    MINIBUFFER_ACTIVE = 0;
    restore_macro_flags();
    First_Completion = nullptr;
    Next_Completion = nullptr;

    select_buffer(Minibuffer);
    char* result = nullptr;
    if (!Keyboard_Quit) {
        std::string text = minibuffer_text();
        if (text.empty() && dflt && *dflt) {
            insert_text(dflt, static_cast<int>(strlen(dflt)));
            text = dflt;
        }
        history_add(text);
        result = static_cast<char*>(malloc(text.size() + 1));
        if (!result) {
            error("Malloc Error.");
        } else {
            memcpy(result, text.data(), text.size());
            result[text.size()] = 0;
            if (len) *len = static_cast<int>(text.size());
        }
    }
    while (pop_spot()) {}
    while (pop_mark(0)) {}
    erase_buffer();
    Minibuffer->flags &= ~BUFFER_MODIFIED;
    deactivate_minibuffer(back);
    // Going back through the windows selects the window's buffer; a script
    // that asked while another buffer was current finds that buffer again.
    if (buffer_exists(was_current) && was_current != Minibuffer && CBuf != was_current)
        select_buffer(was_current);
    return result;
}

int get_yes_no(const char* question) {
    std::string prompt = format_message("%.240s? (yes or no)", question);
    for (;;) {
        set_completion_functions(nullptr, nullptr);
        char* answer = read_from_minibuffer(prompt.c_str(), nullptr, nullptr);
        if (!answer) return -1;
        int r = strcmp(answer, "yes") == 0 ? 1 : strcmp(answer, "no") == 0 ? 0 : -1;
        free(answer);
        if (r >= 0) return r;
        error("yes or no!");
    }
}

// ---- exit_mini -----------------------------------------------------------------

int exit_mini() {
    if (!is_message_window(MWindow)) {
        forget_completion_window();
        return 0;
    }
    if (completion_window_shown()) {
        close_completion_window();
        go_to_message_window();
    }
    Exit_Flag = 1;
    forget_completion_window();
    return 0;
}

// ---- evaluation ----------------------------------------------------------------

int evaluate_cmd() {
    if (!Mini_Buffer) set_completion_functions(nullptr, nullptr);
    char* text = read_from_minibuffer("Qwel>", nullptr, nullptr);
    if (!text) return 1;
    Error_Code = 0;
    full_update_pending = 1;
    qwel::eval(text);
    free(text);
    if (Error_Code == qwel::STACK_OVERFLOW && Keyboard_Quit) error("Quit!");
    // The interpreter has reported its own errors.
    Error_Code = 0;
    return 0;
}

void evalbuffer() {
    Buffer* b = CBuf;
    int flags = b->flags;
    b->flags |= READ_ONLY;
    qwel::LoadContext ctx{};
    ctx.type = qwel::BUFFER_SOURCE;
    qwel::load(&ctx);
    if (buffer_exists(b) && (Error_Code || Error_Message[0])) {
        qwel::qwel_error(nullptr);
        pop2buf(b->name);
        if (ctx.line_number > 0) {
            goto_line(ctx.line_number);
            Point = ctx.token_column >= 0 && ctx.token_column <= CLine->len ? ctx.token_column : 0;
        } else {
            eob();
        }
        skip_white();
    }
    if (buffer_exists(b)) b->flags = flags;
}

// ---- script operations -----------------------------------------------------------

void read_mini(const char* prompt, const char* dflt, const char* initial) {
    set_completion_functions(nullptr, nullptr);
    char* s = read_from_minibuffer(prompt, dflt, initial);
    if (s) qwel::push_malloced_string(s);
    else qwel::push_string("");
}

void read_with_completion(const char* prompt, const char* dflt, const char* initial, int type) {
    std::string offered = initial ? initial : "";
    switch (type) {
    case 'f':
        if (!CBuf->dir[0]) snprintf(CBuf->dir, sizeof CBuf->dir, "%s", get_cwd());
        offered = std::string(CBuf->dir) + offered;
        set_completion_functions(find_first_file, find_next_file);
        break;
    case 'b':
        set_completion_functions(first_buffer_name, next_buffer_name);
        break;
    case 'F':
        set_completion_functions(first_command_name, next_command_name);
        break;
    case 's': {
        char* list;
        int must_free;
        if (qwel::pop_string(&list, &must_free)) return;
        set_completion_list(list);
        if (must_free) free(list);
        break;
    }
    default:
        set_completion_functions(nullptr, nullptr);
        break;
    }
    char* s = read_from_minibuffer(prompt, dflt, offered.c_str());
    if (!s) return;
    if (type == 'f') {
        qwel::push_string(expand_filename(s));
        free(s);
    } else {
        qwel::push_malloced_string(s);
    }
}

const char* pop2buf_whatbuf(const char* name) {
    if (strcmp(name, " <mini>") == 0) {
        if (!Minibuffer || !MWindow) return nullptr;
        if (!Mini_Buffer) activate_minibuffer();
        else go_to_message_window();
        return Minibuffer->name;
    }
    // What every window shows now; a window that pop2buf makes by splitting
    // showed the buffer of the window it was split from.
    std::vector<std::pair<Window*, Buffer*>> before;
    Window* w = MWindow;
    do {
        before.emplace_back(w, w->buffer);
        w = w->next;
    } while (w != MWindow);
    Window* split_from = Mini_Buffer && Mini_Return_Window ? Mini_Return_Window : MWindow;
    Buffer* old = split_from->buffer;
    if (!pop2buf(name)) return nullptr;
    for (auto& [win, buf] : before)
        if (win == MWindow) old = buf;
    return old && buffer_exists(old) ? old->name : "";
}

} // namespace mox
