// Keymaps: the notation, defining and removing sequences, and lookup with its
// case rules, read from a scripted key source.
#include "keys/commands.h"
#include "keys/dispatch.h"
#include "keys/keymap.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace mox {
namespace {

std::string keys_of(const unsigned char* k) { return std::string(reinterpret_cast<const char*>(k + 1), k[0] - 1); }

TEST(KeyNotation, ParsesAndPrints) {
    struct Case {
        const char* notation;
        std::string keys;
        const char* printed; // which_key form
        const char* listed;  // dump_bindings form
    } cases[] = {
        {"^X", "\x18", "^X", "^X "},
        {"^[", "\x1b", "^[", "ESC "},
        {"^@;", std::string("\0;", 2), "^@;", "^@ ; "},
        {"^?", "\x7f", "\x7f", "DEL "},
        {"^Xb", "\x18" "b", "^Xb", "^X b "},                // the last letter keeps its case
        {"ab", "Ab", "Ab", "A b "},                         // earlier letters become upper case
        {"^xb", "8b", "8b", "8 b "},                        // no case change after "^": 'x' - 64
        {"x^", "X^", "X^", "X ^ "},                         // a last "^" is itself
        {"^^", "\x1e", "^^", "^^ "},
        {" \t", " \t", " ^I", "SPACE TAB "},
        {"\xe0H", "\xe0H", "\xe0H", "\xe0 H "},
    };
    for (const Case& c : cases) {
        const unsigned char* k = parse_key_sequence(c.notation);
        EXPECT_EQ(keys_of(k), c.keys) << c.notation;
        EXPECT_STREQ(format_key_sequence(k), c.printed) << c.notation;
        EXPECT_STREQ(format_key_listing(k), c.listed) << c.notation;
    }
    bool too_long = true;
    EXPECT_EQ(parse_key_sequence("123456789012", &too_long)[0], 13);
    EXPECT_FALSE(too_long);
    EXPECT_EQ(parse_key_sequence("1234567890123", &too_long)[0], 13); // cut, never overflowing
    EXPECT_TRUE(too_long);
}

// ---- lookup from a scripted key source -------------------------------------------

const char* Typed = "";
int typed_key() { return static_cast<unsigned char>(*Typed ? *Typed++ : 0); }

int cmd_a() { return 1; }
int cmd_b() { return 1; }
int cmd_c() { return 1; }

struct KeymapTest : ::testing::Test {
    Keymap* km = nullptr;
    void SetUp() override {
        km = keymap_create("test", nullptr);
        ASSERT_NE(km, nullptr);
        km->commands = Command_Table;
        Error_Code = 0;
    }
    void TearDown() override { Error_Code = 0; }
    void bind(const char* keys, CommandFn fn) {
        unsigned char k[16];
        k[0] = static_cast<unsigned char>(strlen(keys) + 1);
        memcpy(k + 1, keys, strlen(keys));
        ASSERT_EQ(keymap_define_keys(k, KEY_COMMAND, fn, nullptr, km), 0) << keys;
    }
    // The command the typed keys reach, or null; also what was left unread.
    CommandFn run(const char* typed, std::string* left = nullptr) {
        Typed = typed;
        Key_Entry* e = keymap_lookup(km, typed_key);
        if (left) *left = Typed;
        EXPECT_EQ(Sequence_Pending, 0);
        return e && e->kind == KEY_COMMAND ? e->fn : nullptr;
    }
};

TEST_F(KeymapTest, LetterCaseRules) {
    bind("Q", cmd_a);
    bind("q", cmd_b);
    bind("W", cmd_c);
    EXPECT_EQ(run("q"), cmd_b);        // a bound lower-case key keeps its binding
    EXPECT_EQ(run("w"), cmd_c);        // an unbound one runs the upper-case letter's
    bind("e", cmd_a);
    EXPECT_EQ(run("E"), nullptr);      // never the other way round
    bind("\x18" "A", cmd_a);
    EXPECT_EQ(run("\x18" "a"), cmd_a); // in a sequence, case is ignored...
    bind("\x18" "a", cmd_b);
    EXPECT_EQ(run("\x18" "a"), cmd_b); // ...but an exact-case binding of the same length wins
    EXPECT_EQ(run("\x18" "A"), cmd_a);
}

TEST_F(KeymapTest, PrefixKeysAndInconsistencies) {
    bind("\xe0", cmd_a);
    bind("\xe0H", cmd_b); // the single key becomes a prefix: its own binding is shadowed
    std::string left;
    EXPECT_EQ(run("\xe0H"), cmd_b);
    EXPECT_EQ(run("\xe0x!", &left), nullptr);
    EXPECT_EQ(left, "!"); // the miss stops after the key that cannot match

    bind("\x18" "B", cmd_a);
    EXPECT_EQ(keymap_define("^X", KEY_COMMAND, cmd_c, nullptr, km), -2);
    EXPECT_EQ(keymap_define("^XBD", KEY_COMMAND, cmd_c, nullptr, km), -2);
    EXPECT_EQ(run("\x18" "B"), cmd_a); // unchanged
    EXPECT_EQ(keymap_define("1234567890123", KEY_COMMAND, cmd_c, nullptr, km), -2);
    EXPECT_EQ(keymap_define("", KEY_COMMAND, cmd_c, nullptr, km), 0);
}

TEST_F(KeymapTest, ChainsStaySortedAndUndefineTakesPrefixes) {
    bind("\x18" "C", cmd_c);
    bind("\x18" "A", cmd_a);
    bind("\x18" "B", cmd_b);
    std::string order;
    for (Key_Entry* q = km->table[0x18].next; q; q = q->next) order += static_cast<char>(q->keys[2]);
    EXPECT_EQ(order, "ABC");
    keymap_undefine("^X", km);
    EXPECT_EQ(km->table[0x18].next, nullptr);
    EXPECT_EQ(km->table[0x18].kind, KEY_UNBOUND);
}

TEST_F(KeymapTest, EarlierKeysOfLongSequencesAreCompared) {
    bind("\x18" "aa", cmd_a);
    bind("\x18" "bb", cmd_b);
    EXPECT_EQ(run("\x18" "ab"), nullptr); // not taken for ^X b b
    EXPECT_EQ(run("\x18" "bb"), cmd_b);
    EXPECT_EQ(run("\x18" "aa"), cmd_a);
}

TEST_F(KeymapTest, CopiesAreIndependent) {
    bind("\x18" "A", cmd_a);
    Keymap* copy = keymap_create("copy-of-test", km);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "copy-of-");
    EXPECT_EQ(copy->commands, km->commands);
    EXPECT_EQ(keymap_find("copy-of-anything"), copy); // names match in their first 8 characters
    EXPECT_EQ(keymap_define("^XA", KEY_COMMAND, cmd_b, nullptr, copy), 0);
    EXPECT_EQ(run("\x18" "A"), cmd_a);
}

} // namespace
} // namespace mox
