// Every intrinsic of every registered table, started the way the editor
// starts its interpreter: each argument given a value of each type it does
// not take ends in "Type Mismatch" without calling the function, and in
// secure mode no table index reaches a shell, also from a byte-compiled file.
#include "text_fixture.h"

#include "main/library.h"
#include "main/mox_intrinsics.h"
#include "main/qwel_glue.h"
#include "main/startup.h"
#include "edit/buflist.h"
#include "keys/dispatch.h"
#include "qwel/qwel.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace mox {
namespace {

using namespace qwel;

// Intrinsics this test never calls: they end the process.
const std::set<std::string> Ends_Process = {"quit_mox", "exit_mox", "core_dump"};

// Each walk runs in a child process, started there with the editor's tables
// and in secure mode: the intrinsics it calls change editor settings (word
// characters, windows, the float format...) that no other test may see.
struct WalkTest : TextTest {
    template <typename F>
    void in_child(F walk) {
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Secure_Mode = 1;
            SCREEN_WIDTH = 80;
            SCREEN_HEIGHT = 25;
            TOP_WINDOW_ROW = 2;
            window_set_buffer(CBuf);
            init_global_keymap();
            CBuf->keymap = Global_Map;
            if (!init_interpreter()) _exit(2);
            walk();
            fflush(nullptr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the walk failed (see above), status " << status;
    }
    static void drop_to(int depth) {
        Object o;
        while (stack_depth() > depth) {
            pop_object(&o);
            free_object(&o);
        }
    }
};

enum Kind { INT_VALUE, FLOAT_VALUE, STRING_VALUE, ARRAY_VALUE };
const char* const Kind_Names[] = {"integer", "float", "string", "array"};

// Pushes one value of the kind through the interpreter itself.
void push_value(Kind k) {
    static const char* const text[] = {"7;", "2.5;", "\"ab\";", "create_array('i', 2, 1);"};
    eval(text[k]);
}

bool takes(int param, Kind k) {
    switch (param) {
    case PARAM_INT: return k == INT_VALUE;
    case PARAM_NUMBER: return k == INT_VALUE || k == FLOAT_VALUE;
    default: return k == STRING_VALUE;
    }
}

Kind right_kind(int param) { return param == PARAM_STRING ? STRING_VALUE : INT_VALUE; }

int param_of(const NameEntry& e, int i) { return (e.params >> (2 * i)) & 3; }

TEST_F(WalkTest, EveryArgumentRefusesEveryWrongType) { in_child([&] {
    int checked = 0;
    for (NameTable* t = Name_Tables; t; t = t->next) {
        for (int i = 0; i < t->count; i++) {
            NameEntry& e = t->entries[i];
            if (e.kind != INTRINSIC_KIND) continue;
            int n = e.arg_type >> 4;
            ASSERT_NE(e.call, nullptr) << e.name;
            for (int pos = 0; pos < n; pos++) {
                for (Kind wrong : {INT_VALUE, FLOAT_VALUE, STRING_VALUE, ARRAY_VALUE}) {
                    if (takes(param_of(e, pos), wrong)) continue;
                    int base = stack_depth();
                    for (int a = 0; a < n; a++) push_value(a == pos ? wrong : right_kind(param_of(e, a)));
                    ASSERT_EQ(stack_depth(), base + n);
                    ASSERT_EQ(Error_Code, 0);
                    e.call();
                    EXPECT_EQ(Error_Code, TYPE_MISMATCH)
                        << t->name << " " << e.name << " argument " << pos + 1 << " given " << Kind_Names[wrong];
                    EXPECT_EQ(stack_depth(), base) << e.name;
                    Error_Code = 0;
                    checked++;
                }
            }
            // Too few values: a stack underflow, and what was there is released.
            if (n > 1) {
                drop_to(0);
                push_value(right_kind(param_of(e, n - 1)));
                e.call();
                EXPECT_EQ(Error_Code, STACK_UNDERFLOW) << e.name;
                EXPECT_EQ(stack_depth(), 0) << e.name;
                Error_Code = 0;
            }
        }
    }
    EXPECT_GT(checked, 200);
}); }

// Intrinsics that take their arguments from the stack themselves, given one
// value of each kind: a designed error or a normal return, never a crash.
TEST_F(WalkTest, IntrinsicsThatPopForThemselvesSurviveEveryKind) { in_child([&] {
    const std::set<int> designed = {0, INTRINSIC_ERROR, TYPE_MISMATCH, STACK_UNDERFLOW, INVALID_PARAMETER,
                                    UNKNOWN_ERROR, UNDEFINED_NAME, MALLOC_ERROR};
    // A key read with standard input at its end is the abort key and its user break.
    const std::set<std::string> reads_keys = {"getkey", "get_key_function"};
    char dir[] = "/tmp/mox-walk.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    for (NameTable* t = Name_Tables; t; t = t->next) {
        for (int i = 0; i < t->count; i++) {
            NameEntry& e = t->entries[i];
            if (e.kind != INTRINSIC_KIND || (e.arg_type >> 4) != 0 || Ends_Process.count(e.name)) continue;
            for (Kind k : {INT_VALUE, FLOAT_VALUE, STRING_VALUE, ARRAY_VALUE}) {
                setbuf("*walk*");   // an earlier call may have renamed or deleted it
                push_value(k);
                execute_function(e.name);
                bool ok = designed.count(Error_Code) || (Error_Code == USER_BREAK && reads_keys.count(e.name));
                EXPECT_TRUE(ok) << e.name << " given " << Kind_Names[k] << ": " << Error_Code;
                clear_errors();
                drop_to(0);
            }
        }
    }
    ASSERT_EQ(chdir(old), 0);
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cleanup.c_str()), 0);
}); }

// A byte-compiled reference: "@#", the table's digit (3 for the most recent
// table), the entry's index in three base-26 letters.
std::string table_reference(int table, int index) {
    std::string r = "@#";
    r += char('3' + table);
    r += char('A' + index / 676);
    r += char('A' + index / 26 % 26);
    r += char('A' + index % 26);
    return r;
}

std::string byte_compiled(const std::vector<std::string>& tokens) {
    std::string line = ".@";
    for (const std::string& t : tokens) line += char(32 + t.size()) + t;
    return line;
}

TEST_F(WalkTest, SecureModeKeepsEveryTableIndexAwayFromTheShell) { in_child([&] {
    char dir[] = "/tmp/mox-secure.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    snprintf(MOX_LIBRARY, sizeof MOX_LIBRARY, "%s", dir);   // evalfile looks there
    const std::string command = "\"touch pwned\"";
    int table = 0, calls = 0;
    for (NameTable* t = Name_Tables; t; t = t->next, table++) {
        for (int i = 0; i < t->count; i++) {
            NameEntry& e = t->entries[i];
            if (e.kind != INTRINSIC_KIND || Ends_Process.count(e.name)) continue;
            int n = e.arg_type >> 4;
            // Every string argument is the command; an intrinsic that pops
            // for itself finds the command on top.
            std::vector<std::string> tokens;
            for (int a = 0; a < (n ? n : 1); a++)
                tokens.push_back(n == 0 || param_of(e, a) == PARAM_STRING ? command : "0");
            tokens.push_back(table_reference(table, i));
            setbuf("*walk*");   // an earlier call may have renamed or deleted it
            eval(byte_compiled(tokens).c_str());
            clear_errors();
            drop_to(0);
            calls++;
            ASSERT_NE(access("pwned", F_OK), 0) << t->name << " index " << i << " (" << e.name << ") ran a shell";
        }
    }
    EXPECT_GT(calls, 200);
    // The same through a crafted ".qwc" file loaded with evalfile.
    NameEntry* sys = get_name("system");
    ASSERT_NE(sys, nullptr);
    int basic = 0, index = -1;
    for (NameTable* t = Name_Tables; t; t = t->next, basic++)
        if (sys >= t->entries && sys < t->entries + t->count) { index = (int)(sys - t->entries); break; }
    ASSERT_GE(index, 0);
    FILE* f = fopen("crafted.qwc", "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%s\n", byte_compiled({command, table_reference(basic, index)}).c_str());
    fclose(f);
    evalfile("./crafted.qwc");
    EXPECT_STREQ(Error_Message, "Access denied.");
    clear_errors();
    EXPECT_NE(access("pwned", F_OK), 0);
    ASSERT_EQ(chdir(old), 0);
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cleanup.c_str()), 0);
}); }

// The editor's variables of keys, macros, the minibuffer and start-up: the
// read-only ones refuse a script's assignment, the others take it.
TEST_F(WalkTest, EditorVariablesKeepTheirAccess) { in_child([&] {
    struct Row { const char* name; const char* value; bool writable; };
    const Row rows[] = {
        {"LASTKEY", "\"x\"", false},          {"CURRENT_KBD_COMMAND", "\"x\"", false},
        {"LAST_KBD_COMMAND", "\"x\"", false}, {"DEFINING_MACRO", "1", false},
        {"EXECUTING_MACRO", "1", false},      {"MINIBUFFER_ACTIVE", "1", false},
        {"MAIN_ARGC", "1", false},            {"BATCH", "1", false},
        {"MESSAGE_BUFFER", "\"x\"", false},   {"MOX_ROOT", "\"x\"", false},
        {"MOX_LIBRARY", "\"x\"", false},      {"_mox_version", "1", false},
        {"LAST_CHAR", "65", true},            {"IGNORE_USER_ABORT", "0", true},
        {"MAX_HITS", "5", true},
    };
    for (const Row& r : rows) {
        eval((std::string(r.name) + " = " + r.value + ";").c_str());
        EXPECT_EQ(Error_Code.load(), r.writable ? 0 : READ_ONLY_ERROR) << r.name;
        clear_errors();
        drop_to(0);
    }
    EXPECT_EQ(LAST_CHAR, 65);
    EXPECT_EQ(MAX_HITS, 5);
}); }

} // namespace
} // namespace mox
