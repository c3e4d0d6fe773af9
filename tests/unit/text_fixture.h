// tests/unit/text_fixture.h -- a fresh buffer for each text-store test.
#pragma once
#include "display/window.h"
#include "platform/messages.h"
#include "main/startup.h"
#include "text/buffer.h"
#include "text/check.h"
#include "text/insdel.h"

#include <gtest/gtest.h>

namespace mox {

// Makes "*scratch*" the way start-up does, once per test program.
inline void ensure_scratch() {
    if (CBuf) return;
    bind_layer_hooks();
    create_first_buffer();
    name_first_buffer();
    give_first_line();
}

inline void clear_errors() {
    Error_Code = 0;
    Keyboard_Quit = 0;
    Error_Message[0] = 0;
    MESSAGE_BUFFER[0] = 0;
}

struct TextTest : ::testing::Test {
    Buffer* buf = nullptr;
    void SetUp() override {
        ensure_scratch();
        buf = make_buffer();
        select_buffer(buf);
        uniquely_name_buffer("test");
        clear_errors();
    }
    void TearDown() override {
        Mini_Buffer = nullptr;
        select_buffer(get_scratch_buffer());
        if (buffer_exists(buf)) delete_buffer(buf);
        clear_errors();
    }
};

} // namespace mox
