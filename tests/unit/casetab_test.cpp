// The default case pairs and define_case.
#include <gtest/gtest.h>

#include "qwel/casetab.h"

using namespace qwel;

TEST(CaseTables, DefaultPairs) {
    init_case_tables();
    struct Row { int byte, upper, lower; };
    const Row rows[] = {
        {'a', 'A', 'a'}, {'Z', 'Z', 'z'}, {'@', '@', '@'}, {'[', '[', '['},
        {0xE6, 0xC6, 0xE6}, {0xC0, 0xC0, 0xE0}, {0xFD, 0xDD, 0xFD},
        {0xD7, 0xD7, 0xD7}, {0xF7, 0xF7, 0xF7},  // multiplication and division signs
        {0xDF, 0xDF, 0xDF}, {0xFF, 0xFF, 0xFF},  // sharp s, y diaeresis
        {0xDE, 0xDE, 0xDE}, {0xFE, 0xFE, 0xFE},  // thorn is left unpaired
        {0x80, 0x80, 0x80},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(upper_case((unsigned char)r.byte), r.upper) << std::hex << r.byte;
        EXPECT_EQ(lower_case((unsigned char)r.byte), r.lower) << std::hex << r.byte;
    }
}

TEST(CaseTables, DefineCaseChangesOnlyThePair) {
    init_case_tables();
    define_case(0x80, 0x87);
    EXPECT_EQ(lower_case(0x80), 0x87);
    EXPECT_EQ(upper_case(0x87), 0x80);
    EXPECT_EQ(upper_case(0x80), 0x80);  // untouched directions stay
    EXPECT_EQ(lower_case(0x87), 0x87);
    init_case_tables();                 // a second init does not reset
    EXPECT_EQ(lower_case(0x80), 0x87);
    Lower_Case_Table[0x80] = 0x80;
    Upper_Case_Table[0x87] = 0x87;
}
