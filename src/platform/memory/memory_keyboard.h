// platform/memory/memory_keyboard.h -- a keyboard whose keys tests queue.
// The queued bytes reach the input buffer when the editor waits for input,
// the way typed keys do.
#pragma once
#include "platform/keyboard.h"

namespace mox {

extern const KeyboardOps memory_keyboard;

void memory_keyboard_init();                    // memory_keyboard current, queue and input buffer empty
void memory_keyboard_push(const char* s, int n);// bytes typed (n < 0: strlen)
void memory_keyboard_paste(const char* s, int n);// a bracketed paste (n < 0: strlen)
int memory_keyboard_queued();                   // bytes not yet handed over
int memory_keyboard_waits();                    // calls of wait() so far

} // namespace mox
