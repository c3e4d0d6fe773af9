// Every console and keyboard table fills every slot: the tables are read
// word by word (each slot is a pointer), so a slot added to the record and
// left out of one table is caught without listing the slots here.
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace mox {
namespace {

template <typename Table>
int null_slots(const Table& t) {
    static_assert(sizeof(Table) % sizeof(void*) == 0, "every slot is a pointer");
    int nulls = 0;
    for (size_t at = 0; at < sizeof(Table); at += sizeof(void*)) {
        uintptr_t word;
        memcpy(&word, reinterpret_cast<const char*>(&t) + at, sizeof word);
        if (word == 0) nulls++;
    }
    return nulls;
}

TEST(PlatformTables, NoSlotIsNull) {
    EXPECT_EQ(null_slots(headless_console), 0);
    EXPECT_EQ(null_slots(posix_console), 0);
    EXPECT_EQ(null_slots(memory_console), 0);
    EXPECT_EQ(null_slots(stdin_keyboard), 0);
    EXPECT_EQ(null_slots(posix_keyboard), 0);
    EXPECT_EQ(null_slots(memory_keyboard), 0);
}

} // namespace
} // namespace mox
