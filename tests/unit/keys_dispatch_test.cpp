// The dispatcher reading from the in-memory keyboard: pasted text, the paste
// key's neighbours, and the echo of an unfinished sequence.
#include "keys/dispatch.h"
#include "platform/memory/memory_keyboard.h"
#include "text/undo.h"
#include "text/utf8.h"
#include "scoped.h"
#include "text_fixture.h"

namespace mox {
namespace {

struct DispatchTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        if (!Global_Map) init_global_keymap();
        CBuf->keymap = Global_Map;
        CBuf->flags |= UNDO_ENABLED;
        memory_keyboard_init();
    }
    void TearDown() override {
        discard_input();
        TextTest::TearDown();
    }
    // Runs command steps while keys wait, as the main loop does.
    void run_keys() {
        while (input_pending(0)) {
            mark_undo_boundary(CBuf);
            clear_prefix_argument();
            dispatch_one_command();
        }
    }
};

TEST_F(DispatchTest, PasteGoesInAsItIsInOneUndoStep) {
    set_buffer_text("|");
    memory_keyboard_push("a", -1);
    // No smart quote, no indentation at TAB; CR LF, CR and LF each break a line.
    memory_keyboard_paste("\"x\r\ny\rz\n\t", -1);
    memory_keyboard_push("b", -1);
    run_keys();
    EXPECT_EQ(dump_buffer(), "a\"x\ny\nz\n\tb|");

    set_buffer_text("<|>");
    memory_keyboard_paste("1\r\n2\n3", -1);
    run_keys();
    EXPECT_EQ(dump_buffer(), "<1\n2\n3|>");
    undo();
    EXPECT_EQ(dump_buffer(), "<|>");
}

TEST_F(DispatchTest, PasteIntoReadOnlyBufferIsRefused) {
    set_buffer_text("|");
    CBuf->flags |= READ_ONLY;
    memory_keyboard_paste("text", -1);
    run_keys();
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    EXPECT_EQ(dump_buffer(), "|");
}

TEST_F(DispatchTest, FunctionKeysStillReachTheirBindings) {
    set_buffer_text("ab|");
    static int ran = 0;
    ran = 0;
    keymap_define_keys(reinterpret_cast<const unsigned char*>("\x03\x00\x44"), KEY_COMMAND,
                       [] { return ++ran; }, nullptr, Global_Map); // F10
    memory_keyboard_push("\x00\x44", 2);
    run_keys();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dump_buffer(), "ab|");
}

// Under UTF-8 a typed character whose first byte is 0xE0 (U+0800..U+0FFF,
// Devanagari among them) is text, while the grey keys keep their bindings.
TEST_F(DispatchTest, TypedCharacterBeginningWith0xE0IsText) {
    Scoped<int> utf8(UTF8_MODE, 1);
    set_buffer_text("|");
    memory_keyboard_push("\xE0\xA4\x95!", -1);   // U+0915 then "!"
    run_keys();
    EXPECT_EQ(dump_buffer(), "\xE0\xA4\x95!|");
    memory_keyboard_push("\xE0\x4B", 2);          // grey Left
    run_keys();
    EXPECT_EQ(dump_buffer(), "\xE0\xA4\x95|!");
}

} // namespace
} // namespace mox
