// qwel/basic_internal.h -- helpers shared by the units of the standard
// library (basic*.cpp, array*.cpp, math*.cpp). Not for the editor.
#pragma once

#include "qwel/qwel.h"

namespace qwel {

// A string popped from the stack, freed on scope exit when it was owned.
struct PoppedString {
    char* s = nullptr;
    int owned = 0;
    bool pop();  // true on success (Error_Code set otherwise)
    ~PoppedString();
};

void sprintf_intrinsic();  // basic_sprintf.cpp

}  // namespace qwel
