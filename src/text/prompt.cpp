// text/prompt.cpp -- the questions of the lower layers before the minibuffer
// exists: none can be answered.
#include "text/prompt.h"

namespace mox {

static void no_completion(int (*)(char*), int (*)(char*)) {}
static char* no_read(const char*, const char*, const char*) { return nullptr; }
static int no_yes_no(const char*) { return -1; }
static int no_exit() { return 0; }

PromptOps Prompt_Ops = {
    .set_completion = no_completion,
    .read = no_read,
    .yes_no = no_yes_no,
    .exit_mini = no_exit,
};

} // namespace mox
