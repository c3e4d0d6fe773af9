// qwel/casetab.cpp -- the upper-case and lower-case byte tables.
#include "qwel/casetab.h"

#include <initializer_list>

namespace qwel {

unsigned char Upper_Case_Table[256];
unsigned char Lower_Case_Table[256];

static bool Case_Tables_Ready = false;

void init_case_tables() {
    if (Case_Tables_Ready) return;
    Case_Tables_Ready = true;
    for (int c = 0; c < 256; c++) {
        Upper_Case_Table[c] = (unsigned char)c;
        Lower_Case_Table[c] = (unsigned char)c;
    }
    for (int c = 'A'; c <= 'Z'; c++) {
        Upper_Case_Table[c + 32] = (unsigned char)c;
        Lower_Case_Table[c] = (unsigned char)(c + 32);
    }
    // Latin-1 letters: 0xC0-0xDD pair with 0xE0-0xFD ...
    for (int c = 0xC0; c <= 0xDD; c++) {
        Upper_Case_Table[c + 32] = (unsigned char)c;
        Lower_Case_Table[c] = (unsigned char)(c + 32);
    }
    // ... except the multiplication and division signs, sharp s and y-diaeresis.
    for (int c : {0xD7, 0xDF, 0xF7, 0xFF}) {
        Upper_Case_Table[c] = (unsigned char)c;
        Lower_Case_Table[c] = (unsigned char)c;
    }
}

void define_case(int upper, int lower) {
    init_case_tables();
    unsigned char u = (unsigned char)upper, l = (unsigned char)lower;
    Lower_Case_Table[u] = l;
    Upper_Case_Table[l] = u;
}

}  // namespace qwel
