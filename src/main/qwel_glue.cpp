// main/qwel_glue.cpp -- the editor's side of the interpreter: starting it
// with the editor's tables, the hooks through which it reports, traces and
// reads script files and buffers, and the calls start-up and the main loop use.
#include "main/qwel_glue.h"
#include "edit/mouse_intrinsics.h"
#include "platform/console.h"

#include "edit/xform.h"
#include "main/library.h"
#include "platform/messages.h"
#include "main/mox_intrinsics.h"
#include "mini/minibuf.h"
#include "qwel/array.h"
#include "qwel/regex.h"
#include "text/buffer.h"
#include "text/insdel.h"
#include "text/line.h"
#include "text/point.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mox {

using namespace qwel;

// ---- hooks -------------------------------------------------------------------

static void error_output(const char* text) { error(text); }

static void clear_error_hook() {
    Error_Message[0] = 0;
    Keyboard_Quit = 0;
}

// In batch mode traces go to the error stream; otherwise to the end of the
// buffer "*traceback*", after which the previous buffer is current again.
static void trace_output(const char* text) {
    if (BATCH || !CBuf) {
        fputs(text, stderr);
        return;
    }
    Buffer* old = CBuf;
    Buffer* tb = find_buffer("*traceback*");
    if (!tb) {
        tb = make_buffer();
        if (!tb) return;
        memcpy(tb->dir, old->dir, sizeof tb->dir);
        select_buffer(tb);
        uniquely_name_buffer("*traceback*");
    } else {
        select_buffer(tb);
    }
    if (!CLine) {
        add_line_after(25);
        CBuf->line = CLine;
    }
    text_eob();
    insert_string(text);
    select_buffer(old);
}

// Files (type 70) come through the library search; buffers (type 66) are
// read line by line from the current buffer.
static char* library_reader(LoadContext* ctx) {
    auto* f = static_cast<Library_File*>(ctx->client);
    if (read_library_line(f, ctx->buffer, 512) <= 0) return nullptr;
    size_t n = strlen(ctx->buffer);
    if (n == 0 || ctx->buffer[n - 1] != '\n') {
        if (n < 511) { ctx->buffer[n] = '\n'; ctx->buffer[n + 1] = 0; }
    }
    return ctx->buffer;
}

// The buffer's last visible line travels in ctx->position, so a script that
// switches buffers while it is evaluated does not change what is read.
static char* buffer_reader(LoadContext* ctx) {
    Line* l = static_cast<Line*>(ctx->client);
    if (!l) return nullptr;
    int n = l->len < 255 ? l->len : 255;
    memcpy(ctx->buffer, line_span(l, 0, n), static_cast<size_t>(n));
    ctx->buffer[n] = 0;
    ctx->client = l == reinterpret_cast<Line*>(ctx->position) ? nullptr : l->next;
    return ctx->buffer;
}

static int open_source(LoadContext* ctx) {
    if (ctx->type == FILE_SOURCE) {
        if (!ctx->name || !*ctx->name) return 10;   // standard input: the loader's own
        Library_File* f = open_library_file(ctx->name);
        if (!f) return 9;
        ctx->buffer = static_cast<char*>(malloc(512));
        if (!ctx->buffer) {
            close_library_file(f);
            Error_Code = MALLOC_ERROR;
            return 9;
        }
        ctx->client = f;
        ctx->read_line = library_reader;
        return 0;
    }
    if (ctx->type == BUFFER_SOURCE) {
        ctx->buffer = static_cast<char*>(malloc(512));
        if (!ctx->buffer) { Error_Code = MALLOC_ERROR; return 9; }
        // The source is the buffer given as the load's name, else the current one.
        const Buffer* b = ctx->name ? reinterpret_cast<const Buffer*>(ctx->name) : CBuf;
        ctx->client = b ? b->first_line : nullptr;
        ctx->position = b ? reinterpret_cast<char*>(b->last_line) : nullptr;
        ctx->read_line = buffer_reader;
        return 0;
    }
    return 10;
}

static int close_source(LoadContext* ctx) {
    if (ctx->type == FILE_SOURCE && ctx->read_line == library_reader) {
        close_library_file(static_cast<Library_File*>(ctx->client));
        free(ctx->buffer);
        ctx->buffer = nullptr;
        return 0;
    }
    if (ctx->type == BUFFER_SOURCE) {
        free(ctx->buffer);
        ctx->buffer = nullptr;
        return 0;
    }
    return 10;
}

// A script may set POINT to anything; the point stays inside its line, in
// front of the line's newline.
static void assign_hook(NameEntry* var) {
    if (var->address != &Point) return;
    int len = CLine ? CLine->len : 0;
    if (len > 0 && line_ends_in_newline(CLine)) len--;
    if (Point < 0) Point = 0;
    if (Point > len) Point = len;
}

// ---- start -----------------------------------------------------------------

int init_interpreter() {
    Trace_Hook = trace_output;
    int ok = init_qwel();
    ok = ok && add_intrinsic_table_parts(Mox_Table_Parts, Mox_Table_Part_Count, "Mox");
    ok = ok && restrict_system();
    ok = ok && make_intrinsic_array("TRANSLATE_ARRAY", Translate_Table, 'c', 1, 256, 0, 0, ARRAY_BORROWED);
    ok = ok && register_user_mark_type();
    // Always the last table, whatever the mode: a byte-compiled file made in
    // batch mode must name the same entries on a terminal. "MOUSE" for
    // scripts only where the terminal reports the mouse.
    ok = ok && register_mouse_table(!BATCH && console_ops == &posix_console);
    if (!ok || Error_Code) return 0;
    Error_Hook = error_output;
    Open_Hook = open_source;
    Close_Hook = close_source;
    Clear_Error_Hook = clear_error_hook;
    Assign_Hook = assign_hook;
    Regexp_Abort_Flag = &Keyboard_Quit;  // the abort key stops a long pattern match
    init_minibuffer();                   // " <mini>" and the message-line window
    return 1;
}

int mox_evalfile(const char* name) { return evalfile(name); }
int mox_eval(const char* text) { return eval(text); }
int mox_run_hook(const char* name) { return run_hook(name, nullptr, nullptr); }
int mox_is_defined(const char* name) { return is_defined(name); }
void mox_restart_interpreter(int full) { restart_interpreter(full); }
void mox_enable_traceback() { Traceback = 1; }

} // namespace mox
