// qwel/parser.cpp -- the infix parser: recursive descent over the classified
// tokens, handing postfix tokens one by one to the token sink. Whatever must
// be emitted late (operators, function names, assignment targets) waits on
// the name stack.
#include "qwel/internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace qwel {

// ---------------------------------------------------------------- name stack


void clear_name_stack() {
    // Drops every pending name and every open capture list, so later emits go straight to the
    // token sink again.
    Q.parse.name_count = 0;
    Q.parse.captures.clear();
}

// Routes one postfix token. When a capture list is open, the token goes into the innermost one;
// index expressions wait there until the token after ']' is known. Otherwise it goes to the
// compiler's token sink.
static void emit(const char* token) {
    if (Error_Code) return;   // after an error nothing more is emitted
    if (!Q.parse.captures.empty()) {
        Q.parse.captures.back().emplace_back(token);
        return;
    }
    Q.comp.token_sink(token);
}

// Defers a name or operator until its operands have been emitted; a quoted string cannot be
// deferred. At 100 pending entries it reports and resets the count to 0, which drops every pending
// name. snprintf truncates a long text to the slot size.
static bool push_name(const char* name) {
    if (name[0] == '"') { parse_error("Invalid Name", 0); return false; }
    if (Q.parse.name_count >= 100) {
        parse_error("Name stack overflow.", 0);
        Q.parse.name_count = 0;
        return false;
    }
    snprintf(Q.parse.name_stack[Q.parse.name_count++], sizeof Q.parse.name_stack[0], "%s", name);
    return true;
}

// Pops a pending name and emits it, optionally prefixed ("=x").
static void emit_pending(const char* prefix) {
    // An empty stack emits nothing. Names come off in reverse order of pushing, so the innermost
    // deferred operator is emitted first.
    if (Q.parse.name_count <= 0) return;
    const char* name = Q.parse.name_stack[--Q.parse.name_count];
    if (!prefix) { emit(name); return; }
    std::string t = prefix;
    t += name;
    emit(t.c_str());
}

// Reports "Line N: message" using the current load's line number, or 0 when no load is active.
// With flag set and an error already pending, the message is blanked. A null message reports the
// current token text.
void parse_error(const char* message, int flag) {
    char buf[300];
    if (flag && Error_Code) message = "";
    else if (!message) message = Q.lex.token;
    snprintf(buf, sizeof buf, "Line %d: %s", Q.lex.load_ctx ? Q.lex.load_ctx->line_number : 0, message);
    qwel_error(buf);
}

static bool at(int kind) { return Q.lex.token_kind == kind; }

// ---------------------------------------------------------------- expressions

static void parse_expression();
static void parse_term();
static void parse_primary();
static void parse_block();
static void parse_compound();

// Counts the nesting of parse_expression, parse_primary and parse_statement. Past 400 levels ok is
// false and the caller returns at once. The destructor undoes the increment on every exit path,
// including when ok is false.
struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++Q.parse.parse_depth <= 400) {
        if (!ok) parse_error("Name stack overflow.", 0);
    }
    ~DepthGuard() { Q.parse.parse_depth--; }
};

// True at tokens that close an expression. A bare ':' operand is reclassified in place to
// T_CASE_COLON, so the next parse_expression treats it as a case separator and emits ':'.
static bool ends_expression() {
    switch (Q.lex.token_kind) {
    case T_RPAREN: case T_COMMA: case T_SEMI: case T_RBRACKET: case T_LBRACE: case T_RBRACE:
    case T_CASE_COLON:
        return true;
    case T_OPERAND:
        if (strcmp(Q.lex.token, ":") == 0) { Q.lex.token_kind = T_CASE_COLON; return true; }
        return false;
    default:
        return false;
    }
}

// Expressions separated by commas up to the closing kind (not consumed).
static void parse_list(int closing, const char* incomplete) {
    // Commas are skipped, so empty positions add nothing, and after each expression only the
    // closing kind or a comma may follow. A brace or the end of source inside the list reports
    // `incomplete`.
    while (!Error_Code) {
        if (at(closing)) return;
        if (at(T_END) || at(T_LBRACE) || at(T_RBRACE)) { parse_error(incomplete, 0); return; }
        if (at(T_COMMA)) { get_token(); continue; }
        parse_expression();
        if (!at(closing) && !at(T_COMMA)) {
            if (!Error_Code) parse_error(incomplete, 0);
            return;
        }
    }
}

// For target x, T_PLUS_ASSIGN emits "+=x", T_MINUS_ASSIGN emits "-=x" and any other kind emits
// "=x". The target is the top pending name.
static void emit_assignment(int kind) {
    emit_pending(kind == T_PLUS_ASSIGN ? "+=" : kind == T_MINUS_ASSIGN ? "-=" : "=");
}

// Looks ahead to tell "(a, b) = e" from a parenthesized expression, pushing peeked tokens back
// with unget_token. It returns false only when no target list follows, with the current token
// restored to '('. True means the statement was consumed or an error was reported.
static bool parse_multiple_assignment() {
    // Current token is "(". Decide whether a target list follows.
    get_token();
    bool targets = false;
    // "(," can only start a target list.
    if (at(T_COMMA)) {
        targets = true;
    } else if (at(T_RPAREN)) {
        // "()" is a target list only when '=' follows. Both peeked tokens are pushed back, ')'
        // last; in the target case get_token then makes ')' current again, so the collecting loop
        // ends with no targets.
        get_token();
        bool eq = at(T_ASSIGN);
        unget_token(Q.lex.token, Q.lex.token_kind);
        unget_token(")", T_RPAREN);
        if (eq) { get_token(); targets = true; }
    } else if (at(T_OPERAND) && Q.lex.token[0] != '"') {
        std::string name = Q.lex.token;
        get_token();
        bool comma = at(T_COMMA);
        unget_token(Q.lex.token, Q.lex.token_kind);
        unget_token(name.c_str(), T_OPERAND);
        if (comma) { get_token(); targets = true; }
    } else {
        unget_token(Q.lex.token, Q.lex.token_kind);
    }
    if (!targets) {
        // The peeked tokens were pushed back, so '(' is made current again and parse_primary reads
        // the group normally.
        strcpy(Q.lex.token, "(");
        Q.lex.token_kind = T_LPAREN;
        return false;
    }
    // Collect the targets: a name, or "pop" for an empty position.
    int count = 0;
    // Each empty position becomes a "pop" target. "(a,,b)" pushes a, pop, b; "(,a)" pushes pop, a;
    // "(a,)" pushes a, pop.
    bool expect_name = true;
    while (!Error_Code) {
        if (at(T_END)) { parse_error("Unexpected end of source.", 0); return true; }
        if (at(T_RPAREN)) {
            if (expect_name && count > 0) { push_name("pop"); count++; }
            break;
        }
        if (at(T_COMMA)) {
            if (expect_name) { push_name("pop"); count++; }
            expect_name = true;
            get_token();
            continue;
        }
        if (!at(T_OPERAND) || !expect_name) { parse_error("Syntax Error.", 0); return true; }
        if (!push_name(Q.lex.token)) return true;
        count++;
        expect_name = false;
        get_token();
    }
    if (Error_Code) return true;
    get_token();
    int kind = Q.lex.token_kind;
    if (kind == T_END) { parse_error("Unexpected end of source.", 0); return true; }
    // Only '=' and '+=' may follow a target list; '-=' is a syntax error here.
    if (kind != T_ASSIGN && kind != T_PLUS_ASSIGN) { parse_error("Syntax Error.", 0); return true; }
    get_token();
    parse_expression();
    // Targets come off in reverse, so the last target takes the top value and a "pop" target emits
    // the bare word pop. For example, "(a, b) = e" emits e's tokens, then "=b", then "=a".
    for (int i = 0; i < count && !Error_Code; i++) {
        if (Q.parse.name_count > 0 && strcmp(Q.parse.name_stack[Q.parse.name_count - 1], "pop") == 0) emit_pending(nullptr);
        else emit_assignment(kind);
    }
    return true;
}

static void parse_expression() {
    DepthGuard guard;
    if (!guard.ok) return;
    // A case separator emits ':'. If the expression ends right after it, the case body is empty.
    if (at(T_CASE_COLON)) {
        emit(":");
        get_token();
        if (ends_expression()) return;   // an empty case body
    }
    // Any keyword other than case starts a nested statement wherever an expression is expected.
    if (at(T_KEYWORD) && Q.lex.token_code != K_CASE) {
        parse_statement();
        return;
    }
    // Only a '(' at statement start may open a multiple assignment. A '(' elsewhere sets
    // statement_start, so an expression starting with '(' directly inside it is tried as a target
    // list. Any other first token clears the flag.
    bool began_with_paren = at(T_LPAREN);
    if (began_with_paren) {
        if (Q.parse.statement_start) {
            Q.parse.statement_start = false;
            if (parse_multiple_assignment()) return;
        } else {
            Q.parse.statement_start = true;
        }
    } else {
        Q.parse.statement_start = false;
    }
    parse_term();
    // + and - (codes -1, -2) loop left to right, each emitted after its right-hand term. Any other
    // operator takes the whole rest of the expression as its right operand and ends the loop, so
    // it groups to the right. For example, "a - b + c" emits a b - c +, and "a < b + c" emits a b
    // c + <.
    while (!Error_Code && at(T_OPERATOR)) {
        int code = Q.lex.token_code;
        if (!push_name(Q.lex.token)) return;
        get_token();
        if (code == -1 || code == -2) {   // + and -: left associative
            parse_term();
            emit_pending(nullptr);
            continue;
        }
        parse_expression();
        emit_pending(nullptr);
        break;
    }
    if (Error_Code) return;
    if (ends_expression()) return;
    // An expression that began with '(' may end at any token without the "Expecting ';'" report.
    if (!began_with_paren) parse_error("Expecting ';'", 0);
}

// Codes -3 and -4 and the word mod bind tighter than parse_expression's operators and group left
// to right: "a * b mod c" emits a b * c mod.
static void parse_term() {
    parse_primary();
    while (!Error_Code && at(T_OPERATOR) &&
           (Q.lex.token_code == -3 || Q.lex.token_code == -4 || strcmp(Q.lex.token, "mod") == 0)) {
        if (!push_name(Q.lex.token)) return;
        get_token();
        parse_primary();
        emit_pending(nullptr);
    }
}

// a[I, J] = E gives E I J a aput; a[I, J] gives I J a aget.
static void parse_array_element() {
    // Current token is "["; the array name is on the name stack.
    get_token();
    // Index tokens are captured rather than emitted, because for a store they must follow the
    // right-hand side.
    Q.parse.captures.emplace_back();
    while (!Error_Code && !at(T_RBRACKET)) {
        if (at(T_END) || at(T_LBRACE) || at(T_RBRACE)) { parse_error("Incomplete Statement.", 0); break; }
        if (at(T_COMMA)) { get_token(); continue; }
        parse_expression();
        if (!Error_Code && !at(T_RBRACKET) && !at(T_COMMA)) parse_error("Incomplete Statement.", 0);
    }
    if (Error_Code) { if (!Q.parse.captures.empty()) Q.parse.captures.pop_back(); return; }
    std::vector<std::string> index = std::move(Q.parse.captures.back());
    Q.parse.captures.pop_back();
    get_token();
    bool store = at(T_ASSIGN);
    if (store) {
        get_token();
        parse_expression();
        if (Error_Code) return;
    }
    for (auto& t : index) emit(t.c_str());
    // The array name that parse_primary deferred is emitted after the indices, just before aget or
    // aput.
    emit_pending(nullptr);
    emit(store ? "aput" : "aget");
}

static void parse_primary() {
    DepthGuard guard;
    if (!guard.ok || Error_Code) return;
    // Unary minus is deferred as chs and applies to one primary, so "-a * b" emits a chs b *.
    if (at(T_OPERATOR) && Q.lex.token_code == -2) {
        if (!push_name("chs")) return;
        get_token();
        parse_primary();
        emit_pending(nullptr);
        return;
    }
    // case is likewise deferred and applies to the one primary after it.
    if (at(T_KEYWORD) && Q.lex.token_code == K_CASE) {
        if (!push_name("case")) return;
        get_token();
        parse_primary();
        emit_pending(nullptr);
        return;
    }
    // String literals are emitted as they are and can never become names.
    if (at(T_OPERAND) && Q.lex.token[0] == '"') {
        emit(Q.lex.token);
        get_token();
        return;
    }
    // A name is deferred, then the next token decides its use. An assignment emits "=name" after
    // the value, '(' emits the arguments and then the name ("f(x, y)" gives x y f), '[' becomes an
    // array access, and anything else emits the name alone.
    if (at(T_OPERAND) && strcmp(Q.lex.token, ":") != 0) {
        if (!push_name(Q.lex.token)) return;
        get_token();
        switch (Q.lex.token_kind) {
        case T_ASSIGN:
        case T_PLUS_ASSIGN:
        case T_MINUS_ASSIGN: {
            int kind = Q.lex.token_kind;
            get_token();
            parse_expression();
            if (!Error_Code) emit_assignment(kind);
            return;
        }
        case T_LPAREN:
            get_token();
            parse_list(T_RPAREN, "Incomplete list");
            if (Error_Code) return;
            get_token();
            emit_pending(nullptr);
            return;
        case T_LBRACKET:
            parse_array_element();
            return;
        default:
            emit_pending(nullptr);
            return;
        }
    }
    // A parenthesized group emits its comma-separated expressions in order with nothing between
    // them, so "(a, b)" leaves both values.
    if (at(T_LPAREN)) {
        get_token();
        while (!Error_Code && !at(T_RPAREN)) {
            // This is reported through qwel_error directly, without the "Line N:" prefix that
            // parse_error adds.
            if (at(T_END)) { qwel_error("Unbalanced parenthesis!"); return; }
            if (at(T_COMMA)) { get_token(); continue; }
            parse_expression();
            if (!Error_Code && !at(T_RPAREN) && !at(T_COMMA)) {
                qwel_error("Unbalanced parenthesis!");
                return;
            }
        }
        if (Error_Code) return;
        get_token();
        return;
    }
    parse_error("Syntax Error.", 0);
}

// ---------------------------------------------------------------- statements

static void parse_block() {
    // Wraps a body in "{" "}" tokens; a lone ';' gives an empty block.
    emit("{");
    if (at(T_SEMI)) get_token();
    else parse_compound();
    emit("}");
}

// Without '{' the body is one expression. With it, statements run up to the matching '}', which is
// consumed, and stray ';' tokens are skipped.
static void parse_compound() {
    if (!at(T_LBRACE)) {
        parse_expression();
        return;
    }
    get_token();
    while (!Error_Code) {
        if (at(T_RBRACE)) { get_token(); return; }
        if (at(T_END)) { parse_error("Unexpected end of source.", 0); return; }
        if (at(T_SEMI)) { get_token(); continue; }
        parse_statement();
        if (at(T_SEMI)) get_token();
    }
}

// Emits "[", the parameter names and "]", then one "=name" per parameter popped from the name
// stack, so the last parameter is assigned first. "(a, b)" emits [ a b ] =b =a, and empty
// parentheses emit nothing.
static void parse_parameters() {
    // Current token is "(".
    get_token();
    int count = 0;
    while (!Error_Code && !at(T_RPAREN)) {
        if (at(T_COMMA)) { get_token(); continue; }
        if (!at(T_OPERAND) || Q.lex.token[0] == '"') { parse_error("Expecting comma.", 0); return; }
        if (!push_name(Q.lex.token)) return;
        if (count == 0) emit("[");
        emit(Q.lex.token);
        count++;
        get_token();
    }
    if (Error_Code) return;
    get_token();
    if (count == 0) return;
    emit("]");
    for (int i = 0; i < count; i++) emit_pending("=");
}

// Locals are listed in "[ ... ]" groups, and a group closes before an initializer, whose value is
// then assigned with "=name". "a, b = 1, c" emits [ a b ] 1 =b [ c ]. Globals are registered
// instead of listed, though initializers are still emitted. The closing ';' is required but not
// consumed.
static void parse_declaration(bool global) {
    get_token();
    bool open = false;
    while (!Error_Code) {
        if (!at(T_OPERAND) || Q.lex.token[0] == '"') { parse_error("Expecting EOS.", 0); return; }
        std::string name = Q.lex.token;
        if (global) {
            if (!add_global_variable(Q.lex.token)) return;
        } else {
            if (!open) { emit("["); open = true; }
            emit(Q.lex.token);
        }
        get_token();
        if (at(T_ASSIGN)) {
            if (open) { emit("]"); open = false; }
            if (!push_name(name.c_str())) return;
            get_token();
            parse_expression();
            if (Error_Code) return;
            emit_pending("=");
        }
        if (at(T_COMMA)) { get_token(); continue; }
        break;
    }
    if (Error_Code) return;
    if (open) emit("]");
    if (!at(T_SEMI)) parse_error("Expecting EOS.", 0);
}

// The condition of while and do-while gets its own braces; if's condition is emitted bare.
static void parse_condition_block() {
    emit("{");
    parse_expression();
    emit("}");
}

// Statements compile to postfix: operands or condition first, then brace-wrapped blocks, then the
// keyword's word. For example, "if (x) y; else z;" emits x { y } { z } else, with no "if" word.
void parse_statement() {
    DepthGuard guard;
    if (!guard.ok || Error_Code) return;
    Q.parse.statement_start = true;
    // A postfix line is compiled directly from its text, skipping the line's first character.
    if (at(T_POSTFIX_LINE)) {
        compile_postfix_line(Q.lex.line_start + 1);
        get_token();
        return;
    }
    if (!at(T_KEYWORD)) {
        parse_expression();
        return;
    }
    int k = Q.lex.token_code;
    switch (k) {
    case K_IF:
    case K_NOTIF: {
        get_token();
        Q.parse.statement_start = false;
        parse_expression();
        if (Error_Code) return;
        parse_block();
        if (Error_Code) return;
        if (k == K_IF) {
            if (at(T_SEMI)) get_token();
            if (at(T_KEYWORD) && Q.lex.token_code == K_ELSE) {
                get_token();
                parse_block();
                emit("else");
                return;
            }
            // The token after the statement was read; a ";" here is skipped.
            emit("if");
            return;
        }
        // notif takes no else branch.
        emit("!if");
        return;
    }
    case K_WHILE:
        get_token();
        Q.parse.statement_start = false;
        parse_condition_block();
        if (Error_Code) return;
        parse_block();
        emit("while");
        return;
    case K_LOOP:
    case K_CFOR:
        get_token();
        Q.parse.statement_start = false;
        parse_expression();
        if (Error_Code) return;
        parse_block();
        emit(k == K_LOOP ? "loop" : "_for");
        return;
    case K_FOREVER:
        get_token();
        parse_block();
        emit("forever");
        return;
    case K_DO:
        get_token();
        parse_block();
        if (Error_Code) return;
        if (at(T_SEMI)) get_token();
        if (!(at(T_KEYWORD) && Q.lex.token_code == K_WHILE)) { parse_error("Expecting while.", 0); return; }
        get_token();
        parse_condition_block();
        emit("do_while");
        return;
    case K_FOR: {
        get_token();
        if (!at(T_LPAREN)) { parse_error("Syntax Error.", 0); return; }
        get_token();
        // Each clause gets its own braces; the first two end at ';' and the third at ')'. "for (i
        // = 0; i < n; i += 1) s" emits { 0 =i } { i n < } { 1 +=i } { s } for.
        const int ends[3] = {T_SEMI, T_SEMI, T_RPAREN};
        for (int part = 0; part < 3 && !Error_Code; part++) {
            emit("{");
            while (!Error_Code && !at(ends[part])) {
                if (at(T_COMMA)) { get_token(); continue; }
                if (at(T_END) || at(T_SEMI) || at(T_RPAREN) || at(T_LBRACE) || at(T_RBRACE)) break;
                parse_expression();
            }
            if (Error_Code) return;
            if (!at(ends[part])) { parse_error("Syntax Error.", 0); return; }
            emit("}");
            get_token();
        }
        if (Error_Code) return;
        parse_block();
        emit("for");
        return;
    }
    // The value is followed by any number of brace bodies, each becoming one block. case inside
    // them is reached through parse_expression and parse_primary.
    case K_SWITCH:
        get_token();
        parse_expression();
        while (!Error_Code && at(T_LBRACE)) parse_block();
        emit("switch");
        return;
    // These take only blocks, with no leading expression.
    case K_ORELSE:
    case K_ANDELSE:
        get_token();
        while (!Error_Code && at(T_LBRACE)) parse_block();
        emit(k == K_ORELSE ? "orelse" : "andelse");
        return;
    case K_ERROR_BLOCK:
    case K_EXIT_BLOCK: {
        get_token();
        parse_block();
        emit(k == K_ERROR_BLOCK ? "ERROR_BLOCK" : "EXIT_BLOCK");
        return;
    }
    case K_RETURN:
        get_token();
        Q.parse.statement_start = false;
        // A bare "return;" emits return with no value.
        if (!at(T_SEMI)) parse_expression();
        emit("return");
        return;
    // "(" opens the function, the parameters assign from the stack, then the body, ")" and the
    // deferred function name follow. A ';' in place of a body gives an empty function.
    case K_DEFINE: {
        get_token();
        if (!at(T_OPERAND) || Q.lex.token[0] == '"') { parse_error("Expecting function name.", 0); return; }
        if (!push_name(Q.lex.token)) return;
        emit("(");
        get_token();
        if (at(T_LPAREN)) parse_parameters();
        if (Error_Code) return;
        if (at(T_LBRACE)) {
            parse_compound();
        } else if (at(T_SEMI)) {
            get_token();
        } else {
            parse_error("Expecting '{'", 0);
            return;
        }
        if (Error_Code) return;
        emit(")");
        emit_pending(nullptr);
        return;
    }
    case K_VARIABLE:
    case K_GLOBAL_VARIABLE:
        parse_declaration(k == K_GLOBAL_VARIABLE);
        return;
    case K_ELSE:
    case K_CASE:
    default:
        // K_USER_BLOCK0 through K_USER_BLOCK4 take one block and emit their own spelling after it.
        if (k >= K_USER_BLOCK0 && k <= K_USER_BLOCK4) {
            std::string word = Q.lex.token;
            get_token();
            parse_block();
            emit(word.c_str());
            return;
        }
        // case at statement start goes through parse_expression so parse_primary can defer it. An
        // else with no preceding if, like any other unhandled keyword, is a syntax error.
        if (k == K_CASE) { parse_expression(); return; }
        parse_error("Syntax Error.", 0);
        return;
    }
}

}  // namespace qwel
