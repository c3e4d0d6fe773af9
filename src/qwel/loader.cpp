// qwel/loader.cpp -- loading sources (files, strings, the application's own),
// evalfile, eval, run_hook, and byte compilation into ".qwc" files.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>

namespace qwel {

// ---------------------------------------------------------------- readers

static char* string_reader(LoadContext* ctx) {
    // A single ";" is handed out once after the last line, so a final statement without a
    // semicolon is still closed off. Being static, it outlives each call.
    static char terminator[] = ";";
    // lines_left counts the lines not yet returned. For "a\nb" it is 2: the first call returns a
    // pointer at "a" and moves position to "b", the second returns "b", and the third returns the
    // terminator and sets -1. Every later call gives null. A returned pointer runs on through the
    // rest of the text, since nothing is cut at the newline.
    if (ctx->lines_left > 0) {
        char* line = ctx->position;
        char* nl = strchr(line, '\n');
        ctx->position = nl ? nl + 1 : line + strlen(line);
        ctx->lines_left--;
        return line;
    }
    if (ctx->lines_left == 0) {
        ctx->lines_left = -1;
        return terminator;   // completes an unterminated last statement
    }
    return nullptr;
}

// Reads at most 511 characters, up to and including a newline, into the 512-byte buffer
// open_source allocated. It gives null at end of file or on a read error.
static char* file_reader(LoadContext* ctx) {
    return fgets(ctx->buffer, 512, (FILE*)ctx->client);
}

// Returns 0 when the source is ready, 9 when a file cannot be opened or its buffer cannot be
// allocated, and 10 for a source type it does not handle. An Open_Hook answer other than 10
// becomes the result, and the built-in opening is skipped.
static int open_source(LoadContext* ctx) {
    if (Open_Hook) {
        int r = Open_Hook(ctx);
        if (r != 10) return r;
    }
    switch (ctx->type) {
    case STRING_SOURCE: {
        ctx->position = (char*)ctx->name;
        int lines = 1;
        // There is one line more than there are newlines: "a\nb" counts 2, and text without a
        // newline counts 1.
        for (const char* p = ctx->name; *p; p++) lines += *p == '\n';
        ctx->lines_left = lines;
        ctx->read_line = string_reader;
        return 0;
    }
    case FILE_SOURCE:
    case BYTE_COMPILE_SOURCE: {
        FILE* f;
        // A missing or empty name reads standard input, which close_source then leaves open.
        if (!ctx->name || !*ctx->name) {
            ctx->name = "<stdin>";
            f = stdin;
        } else {
            f = fopen(ctx->name, "r");
            if (!f) return 9;
        }
        // The file may already be open here, so a failed allocation must close it before
        // reporting.
        ctx->buffer = (char*)malloc(512);
        if (!ctx->buffer) {
            Error_Code = MALLOC_ERROR;
            if (f != stdin) fclose(f);
            return 9;
        }
        ctx->client = f;
        ctx->read_line = file_reader;
        return 0;
    }
    default:
        return 10;
    }
}

static void close_source(LoadContext* ctx) {
    // A Close_Hook answer other than 10 means the hook has closed the source. Otherwise only the
    // two file-backed types need cleanup.
    if (Close_Hook && Close_Hook(ctx) != 10) return;
    if (ctx->type == FILE_SOURCE || ctx->type == BYTE_COMPILE_SOURCE) {
        if (ctx->client && (FILE*)ctx->client != stdin) fclose((FILE*)ctx->client);
        ctx->client = nullptr;
        free(ctx->buffer);
        ctx->buffer = nullptr;
    }
}

// ---------------------------------------------------------------- load

// One running load. When the load ends, however it ends (a recovery jump
// from an intrinsic passes through it), the tokenizer's place in the outer
// load and the depth come back and the source is closed.
struct LoadFrame {
    LoadContext* ctx;
    // Captured before load points the tokenizer at this source, so the outer load's tokenizer
    // state, including its prep pointer, comes back in the destructor.
    LexState saved = Q.lex;
    int depth = Q.run.call_depth;
    explicit LoadFrame(LoadContext* c) : ctx(c) {
        Q.lex.push_back_count = 0;
        // Each nested load counts as one call level, so the check in load bounds recursion through
        // evalfile and eval.
        Q.run.call_depth++;
    }
    ~LoadFrame() {
        Q.lex = saved;
        Q.run.call_depth = depth;
        close_source(ctx);
    }
    // A copy would restore the state and close the source a second time.
    LoadFrame(const LoadFrame&) = delete;
    LoadFrame& operator=(const LoadFrame&) = delete;
};

int load(LoadContext* ctx) {
    // Checked before opening, so an overflow leaves nothing to close.
    if (Q.run.call_depth >= MAX_CALL_DEPTH) {
        qwel_error("Local Variable Stack Overflow!");
        return Error_Code;
    }
    int r = open_source(ctx);
    // On failure the frame is never built, so close_source does not run for a source that did not
    // open.
    if (r) return r;
    {
        LoadFrame frame(ctx);
        // This preprocessor state exists only for this load. Q.lex.prep may point at it because
        // the frame restores Q.lex before this block ends.
        PrepState prep = {0, 0, 0, '#', '%'};
        ctx->line_number = 0;
        ctx->token_column = 0;
        ctx->token[0] = 0;
        Q.lex.load_ctx = ctx;
        Q.lex.prep = &prep;
        Q.lex.token = ctx->token;
        Q.lex.line_start = Q.lex.line_cursor = nullptr;
        Q.lex.keep_escapes = ctx->type == BYTE_COMPILE_SOURCE;
        get_token();
        // Stray semicolons are skipped. The loop stops at end of input or at the first error left
        // in Error_Code.
        while (Q.lex.token_kind != T_END && !Error_Code) {
            if (Q.lex.token_kind == T_SEMI) get_token();
            else parse_statement();
        }
    }
    // Runs after the frame's destructor, so the outer tokenizer state is already back before the
    // leftover name stack and pushed-back tokens are cleared.
    if (Error_Code) {
        clear_name_stack();
        clear_push_back();
    }
    return Error_Code;
}

int evalfile(const char* file) {
    char name[256];
    // Copied into a local buffer and cut at 255 characters, so the name used in later messages
    // stays valid.
    snprintf(name, sizeof name, "%s", file ? file : "");
    LoadContext ctx = {};
    ctx.name = name;
    ctx.type = FILE_SOURCE;
    int r = load(&ctx);
    char buf[300];
    // An open failure is reported but still returns 1. Only an error during loading returns 0,
    // with a message giving the line reached.
    if (r == 9) {
        snprintf(buf, sizeof buf, "Error opening %s.", name);
        qwel_error(buf);
        return 1;
    }
    if (Error_Code) {
        snprintf(buf, sizeof buf, "Qwel Error: line %d: file: %s", ctx.line_number, name);
        qwel_error(buf);
        return 0;
    }
    return 1;
}

int eval(const char* text) {
    LoadContext ctx = {};
    ctx.name = text ? text : "";
    ctx.type = STRING_SOURCE;
    load(&ctx);
    if (Error_Code) {
        qwel_error(nullptr);
        return 0;
    }
    return 1;
}

int run_hook(const char* name, const char* s1, const char* s2) {
    if (Error_Code || !is_defined(name)) return 0;
    // Arguments go on the stack in order, with s1 below s2. A failed push returns 0 without
    // calling.
    if (s1 && push_string(s1)) return 0;
    if (s2 && push_string(s2)) return 0;
    // Returns 1 only when the function was called and no error is set afterwards.
    int called = execute_function(name);
    return called && !Error_Code;
}

// ---------------------------------------------------------------- byte compiling


// Finds a name in the registered tables: table position k (0 = most recent)
// and entry index.
static bool find_in_tables(const char* name, int* k, int* index) {
    hash_name(name);
    int pos = 0;
    // pos counts from the head of Name_Tables, the newest table, and is the position
    // byte_compile_token encodes.
    for (NameTable* t = Name_Tables; t; t = t->next, pos++) {
        int start = t->first_index[Q.names.current_hash];
        if (start < 0) continue;
        for (int i = start; i < t->count; i++) {
            NameEntry* e = t->entries + i;
            if (e->hash == Q.names.current_hash && strcmp(e->name, name) == 0) {
                *k = pos;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

static void bc_write(const char* tok) {
    size_t len = strlen(tok);
    if (!len) return;
    Q.bc.count += (int)len;
    // count tracks the characters on the current output line. A token that would pass 250 starts a
    // new line, which again begins with ".@", and count restarts at the token's length.
    if (Q.bc.count > 250) {
        fputs("\n.@", Q.bc.out);
        Q.bc.count = (int)len;
    }
    // A single length character is 32 plus the length, so lengths up to 222 give codes 33 to 254.
    // For example, a 3-character token is preceded by character 35.
    if (len > 222) {
        // Too long for one length character: 255 and three digits.
        fprintf(Q.bc.out, "%c%03d", 255, (int)len);
    } else {
        fputc((int)(32 + len), Q.bc.out);
    }
    fputs(tok, Q.bc.out);
    // Counts the length character itself.
    Q.bc.count++;
}

void byte_compile_token(const char* tok) {
    if (Error_Code) return;
    char buf[300];   // the encoded form, when there is one
    // These tokens are written unchanged: tokens between "[" and "]", quoted strings, empty
    // tokens, and every token in plain mode.
    if (strcmp(tok, "[") == 0) Q.bc.declaring = true;
    else if (strcmp(tok, "]") == 0) Q.bc.declaring = false;
    else if (!Q.bc.plain && !Q.bc.declaring && *tok && *tok != '"') {
        int k, index;
        NameEntry* e;
        // The tests run in a fixed order, and the digit after "@#" records which one matched. A
        // name that is both a directive and an operator is therefore encoded as a directive.
        if (directive_code(tok)) {
            snprintf(buf, sizeof buf, "@#0%s", tok);
            tok = buf;
        } else if (operator_code(tok)) {
            snprintf(buf, sizeof buf, "@#1%s", tok);
            tok = buf;
        } else if (lookup_locals(tok)) {
            snprintf(buf, sizeof buf, "@#2%s", tok);
            tok = buf;
        } else if (find_in_tables(tok, &k, &index) && 3 + k <= 9) {
            snprintf(buf, sizeof buf, "@#%d%c%c%c", 3 + k, 'A' + index / 676 % 26, 'A' + index / 26 % 26,
                     'A' + index % 26);
            tok = buf;
        } else if ((e = find_script_name(tok)) && e->hash) {
            snprintf(buf, sizeof buf, "@#2%s", tok);
            tok = buf;
        }
    }
    bc_write(tok);
}

int byte_compile_file(const char* file, int plain) {
    char out[300];
    // The output name is the source name with "c" appended, so "x.qw" becomes "x.qwc".
    snprintf(out, sizeof out, "%sc", file);
    if (Q.bc.out) return 0;   // byte compilations do not nest
    Q.bc.out = fopen(out, "w");
    if (!Q.bc.out) {
        qwel_error(out);
        qwel_error("Error opening .qwc file for byte compiling");
        return 0;
    }
    fputs(".@", Q.bc.out);
    Q.bc.count = 1;
    Q.bc.plain = plain;
    Q.bc.declaring = false;
    // Tokens go to byte_compile_token for this load only. The sink is set back to compile_token
    // right after, whatever the result.
    Q.comp.token_sink = byte_compile_token;
    LoadContext ctx = {};
    ctx.name = file;
    ctx.type = BYTE_COMPILE_SOURCE;
    int r = load(&ctx);
    Q.comp.token_sink = compile_token;
    // The output is finished and closed even when loading failed, before the result is reported.
    fputs("\n", Q.bc.out);
    fclose(Q.bc.out);
    Q.bc.out = nullptr;
    char buf[300];
    if (r == 9) {
        snprintf(buf, sizeof buf, "Error opening %s for byte compiling.", file);
        qwel_error(buf);
        return 0;
    }
    if (Error_Code) {
        snprintf(buf, sizeof buf, "Qwel Error: line %d: file: %s", ctx.line_number, file);
        qwel_error(buf);
        return 0;
    }
    return 1;
}

}  // namespace qwel
