// mini/mini_intrinsics.cpp -- the minibuffer and completion entries of the
// table "Mox".
#include "qwel/qwel.h"
#include "mini/completion.h"
#include "mini/minibuf.h"

namespace mox {

using namespace qwel;

// Maps script names to the minibuffer operations. Each name is its function's own name except
// "_add_completion", which runs add_completions_from_stack. add_completion is given VOID_TYPE.
// MINIBUFFER_ACTIVE is exposed as a read-only variable. QWEL_END_TABLE closes the table.
NameEntry Mox_Mini_Intrinsics[] = {
    intrinsic<read_mini>("read_mini"),
    intrinsic<read_with_completion>("read_with_completion"),
    intrinsic<get_yes_no>("get_yes_no"),
    intrinsic<add_completion, VOID_TYPE>("add_completion"),
    intrinsic<add_completions_from_stack>("_add_completion"),
    intrinsic<set_expansion_hook>("set_expansion_hook"),
    intrinsic<directory>("directory"),
    intrinsic<evalbuffer>("evalbuffer"),
    intrinsic<pop2buf_whatbuf>("pop2buf_whatbuf"),
    read_only_variable("MINIBUFFER_ACTIVE", &MINIBUFFER_ACTIVE),
    QWEL_END_TABLE,
};

} // namespace mox
