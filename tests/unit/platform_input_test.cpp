// The input buffer: its limit, push-back order, the input map, the META_CHAR
// and DEC_8BIT_HACK rules, input_pending's polls and pasted texts.
#include "platform/messages.h"
#include "platform/memory/memory_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mox {
namespace {

class InputTest : public ::testing::Test {
protected:
    // The input map and the META_CHAR and DEC_8BIT_HACK settings are globals. Each test starts
    // from an identity map with both rules off, before the memory keyboard is set up.
    void SetUp() override {
        BATCH = 0;
        META_CHAR = -1;
        DEC_8BIT_HACK = 0;
        for (int i = 0; i < 256; i++) map_input(i, i);
        memory_keyboard_init();
    }
    // Teardown also switches back to stdin_keyboard and clears Keyboard_Quit and Error_Code, which
    // the last test sets.
    void TearDown() override {
        for (int i = 0; i < 256; i++) map_input(i, i);
        META_CHAR = -1;
        DEC_8BIT_HACK = 0;
        discard_input();
        keyboard_ops = &stdin_keyboard;
        Keyboard_Quit = 0;
        Error_Code = 0;
    }
    static std::vector<int> read_all() {
        std::vector<int> v;
        while (input_pending(0)) v.push_back(read_key());
        return v;
    }
    static void type(std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes) s += static_cast<char>(b);
        // The bytes go in as one push, which the buffer keeps or drops whole.
        memory_keyboard_push(s.data(), static_cast<int>(s.size()));
    }
};

TEST_F(InputTest, TheBufferHoldsAtMost1021BytesAndDropsAKeyWhole) {
    std::string one(1, 'a');
    // 1019 single-byte keys leave room for exactly two more bytes.
    for (int i = 0; i < 1019; i++) memory_keyboard_push(one.data(), 1);
    memory_keyboard_push("\x1bOx", 3); // would make 1022: dropped, not cut
    memory_keyboard_push("\xe0H", 2);  // exactly 1021
    memory_keyboard_push("b", 1);      // no room
    EXPECT_EQ(input_pending(0), 1021);
    std::vector<int> got = read_all();
    ASSERT_EQ(got.size(), 1021u);
    EXPECT_EQ(got[1018], 'a');
    EXPECT_EQ(got[1019], 0xE0);
    EXPECT_EQ(got[1020], 'H');

    // Pushed-back and appended strings follow the same rule.
    std::string big(1021, 'z');
    // These 1021 bytes fill the buffer, so both single-byte additions after them are refused and
    // the count stays 1021.
    append_keys(big.data(), 1021);
    push_back_keys("q", 1);
    append_keys("q", 1);
    EXPECT_EQ(input_count(), 1021);
    discard_input();
    EXPECT_EQ(input_count(), 0);
}

TEST_F(InputTest, PushedBackBytesComeFirstInTheirOrder) {
    type({'x', 'y'});
    EXPECT_EQ(input_pending(0), 2);
    ungetkey(65);
    // A pushed-back string goes ahead of the earlier ungetkey, and append_keys goes after the
    // typed bytes.
    push_back_keys("12", 2);
    append_keys("!", 1);
    EXPECT_EQ(read_all(), (std::vector<int>{'1', '2', 65, 'x', 'y', '!'}));
}

TEST_F(InputTest, TopBitBytesFollowMetaCharAndDec8BitHack) {
    struct Case {
        int meta, dec, byte;
        std::vector<int> want;
        const char* what;
    };
    // Worked values: 233 is 128 + 105, so META_CHAR 27 gives 27, 105. 193 is 128 + 65, giving 200,
    // 65. 155 under the hack becomes 27 and '['.
    const Case cases[] = {
        {27, 0, 233, {27, 105}, "META_CHAR 27: byte without its top bit after ESC"},
        {-1, 64, 155, {27, 91}, "a C1 control with DEC_8BIT_HACK 64 is ESC ["},
        {-1, 64, 233, {233}, "bytes from 160 pass with META_CHAR -1"},
        {-1, 0, 155, {155}, "no hack, no meta: every byte passes"},
        {27, 64, 155, {27, 91}, "the hack wins over META_CHAR for 128..159"},
        {200, 0, 193, {200, 65}, "any META_CHAR value leads"},
        {27, 0, 'a', {'a'}, "a byte without the top bit is never split"},
    };
    for (const Case& c : cases) {
        META_CHAR = c.meta;
        DEC_8BIT_HACK = c.dec;
        // read_key has to wait for this byte, so the rule is applied on the waited-for path.
        type({c.byte}); // waited for
        EXPECT_EQ(read_key(), c.want[0]) << c.what;
        for (size_t i = 1; i < c.want.size(); i++) EXPECT_EQ(read_key(), c.want[i]) << c.what;
        EXPECT_EQ(input_count(), 0) << c.what;
        // The same byte, already buffered, must split the same way when read back.
        ungetkey(c.byte); // already waiting: the same rule
        std::vector<int> got = read_all();
        EXPECT_EQ(got, c.want) << c.what << " (buffered)";
    }
}

TEST_F(InputTest, TheInputMapAppliesOnlyToAByteReadKeyWaitedFor) {
    map_input(1, 2);
    // An index past 255 is ignored, so byte 44 and every other mapping stay as SetUp left them.
    map_input(300, 1); // out of range: nothing
    map_input(3, -1);
    type({1});
    // The typed byte 1 was waited for, so the map turns it into 2.
    EXPECT_EQ(read_key(), 2);
    ungetkey(1);
    EXPECT_EQ(read_key(), 1) << "already buffered: not mapped";
    type({3, 1});
    // The byte 3 mapped to -1 comes out as 3 itself.
    EXPECT_EQ(read_key(), 3);
    EXPECT_EQ(read_key(), 1) << "the second byte of a key was waiting";
}

TEST_F(InputTest, InputPendingCountsPollsLeft) {
    EXPECT_EQ(input_pending(0), 0);
    // A negative poll count reports 0, as zero polls do.
    EXPECT_EQ(input_pending(-3), 0);
    int waits = memory_keyboard_waits();
    type({'a'});
    // With input arriving in the first of 10 polls, the result is 50 and the memory keyboard
    // records exactly one wait.
    EXPECT_EQ(input_pending(10), 50) << "input in the first poll";
    EXPECT_EQ(memory_keyboard_waits(), waits + 1);
    append_keys("bc", 2);
    // The 'a' taken in by the earlier poll plus the two appended bytes make 3, returned without
    // another wait.
    EXPECT_EQ(input_pending(10), 3) << "buffered bytes: their count";
}

TEST_F(InputTest, DiscardEmptiesEverythingAndKeepsKeyboardQuit) {
    type({'a', 'b'});
    memory_keyboard_paste("text", -1);
    // The two typed bytes plus the two bytes that stand for the paste.
    EXPECT_EQ(input_pending(0), 4);
    Keyboard_Quit = 1;
    type({'c'}); // typed after the check: also typed ahead
    // Discarding drops 'c' and the pasted text along with the buffer, but Keyboard_Quit stays set.
    discard_input();
    EXPECT_EQ(input_count(), 0);
    EXPECT_EQ(Keyboard_Quit, 1);
    std::string t;
    EXPECT_FALSE(take_paste(&t));
}

TEST_F(InputTest, APasteIsAKeyWithItsTextAside) {
    type({'a'});
    memory_keyboard_paste("one\x1b[Atwo", -1);
    type({'b'});
    // The paste takes its place in the key order as the two bytes PASTE_KEY_0 and PASTE_KEY_1,
    // while its text waits for take_paste.
    EXPECT_EQ(read_all(), (std::vector<int>{'a', PASTE_KEY_0, PASTE_KEY_1, 'b'}));
    std::string t;
    ASSERT_TRUE(take_paste(&t));
    EXPECT_EQ(t, "one\x1b[Atwo");
    // A paste's text can be taken only once.
    EXPECT_FALSE(take_paste(&t));
}

TEST_F(InputTest, WithoutATerminalALineOfStandardInputIsAKey) {
    keyboard_ops = &stdin_keyboard;
    ungetkey('u');
    // stdin stays reopened on /dev/null for the rest of the process.
    ASSERT_NE(freopen("/dev/null", "r", stdin), nullptr);
    EXPECT_EQ(read_key(), 'u') << "buffered bytes first";
    EXPECT_EQ(read_key(), 7) << "end of input: the abort character";
    // End of input also sets Error_Code to 2 and Keyboard_Quit to 1.
    EXPECT_EQ(Error_Code, 2);
    EXPECT_EQ(Keyboard_Quit, 1);
}

} // namespace
} // namespace mox
