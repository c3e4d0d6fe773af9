// tests/unit/text_fixture.h -- a fresh buffer for each text-store test.
#pragma once
#include "display/window.h"
#include "platform/messages.h"
#include "main/startup.h"
#include "text/buffer.h"
#include "text/check.h"
#include "text/insdel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace mox {

// Makes "*scratch*" the way start-up does, once per test program.
inline void ensure_scratch() {
    if (CBuf) return;
    bind_layer_hooks();
    create_first_buffer();
    name_first_buffer();
    give_first_line();
}

// Releases every window of the ring, so a test can lay out its own. The
// message-line window lives as long as the program and is never released.
inline void drop_windows() {
    if (!MWindow) return;
    Window* w = MWindow->next;
    while (w != MWindow) {
        Window* n = w->next;
        if (!is_message_window(w)) free(w);
        w = n;
    }
    free(MWindow);
    MWindow = nullptr;
}
// One row of a before/after table: the buffer as a picture ("|" the point,
// "^" the mark), an edit, the picture after it, and what the row shows.
struct Case {
    const char* before;
    std::function<void()> edit;
    const char* after;
    const char* shows;
};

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
