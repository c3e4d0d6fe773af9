// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "platform/files.h"

#include "display/window.h"
#include "platform/messages.h"
#include "text/buffer.h"

#include <cstdio>


namespace mox {



int exit_mini() { return 1; }
int mini_complete() { return 1; }
int evaluate_cmd() { return 1; }
int get_yes_no(const char*) { return -1; }
void set_completion_functions(int (*)(char*), int (*)(char*)) {}
char* read_from_minibuffer(const char*, const char*, const char*) { return nullptr; }

} // namespace mox
