// mini/mini_intrinsics.cpp -- the minibuffer and completion entries of the
// table "Mox".
#include "qwel/qwel.h"
#include "mini/completion.h"
#include "mini/minibuf.h"

namespace mox {

using namespace qwel;

static void read_mini_intrinsic(char* prompt, char* dflt, char* initial) { read_mini(prompt, dflt, initial); }
static void read_with_completion_intrinsic(char* prompt, char* dflt, char* initial, int* type) {
    read_with_completion(prompt, dflt, initial, *type);
}
static int get_yes_no_intrinsic(char* question) { return get_yes_no(question); }
static void add_completion_intrinsic(char* name) { add_completion(name); }
static void add_completions_intrinsic() { add_completions_from_stack(); }
static void set_expansion_hook_intrinsic(char* name) { set_expansion_hook(name); }
static int directory_intrinsic(char* pattern) { return directory(pattern); }
static void evalbuffer_intrinsic() { evalbuffer(); }
static void pop2buf_whatbuf_intrinsic(char* name) { pop2buf_whatbuf(name); }

NameEntry Mox_Mini_Intrinsics[] = {
    QWEL_INTRINSIC("read_mini", read_mini_intrinsic, 3, VOID_TYPE),
    QWEL_INTRINSIC("read_with_completion", read_with_completion_intrinsic, 4, VOID_TYPE),
    QWEL_INTRINSIC("get_yes_no", get_yes_no_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("add_completion", add_completion_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("_add_completion", add_completions_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("set_expansion_hook", set_expansion_hook_intrinsic, 1, VOID_TYPE),
    QWEL_INTRINSIC("directory", directory_intrinsic, 1, INT_TYPE),
    QWEL_INTRINSIC("evalbuffer", evalbuffer_intrinsic, 0, VOID_TYPE),
    QWEL_INTRINSIC("pop2buf_whatbuf", pop2buf_whatbuf_intrinsic, 1, VOID_TYPE),
    QWEL_VARIABLE("MINIBUFFER_ACTIVE", &MINIBUFFER_ACTIVE, INT_TYPE, true),
    QWEL_END_TABLE,
};

} // namespace mox
