// edit/buffer_hooks.cpp -- buffer hooks: lookup by name, storing and calling.
#include "edit/buffer_hooks.h"

#include "platform/messages.h"
#include "qwel/qwel.h"
#include "text/buffer.h"

#include <cstring>

namespace mox {

void* lookup_script_function(const char* name) { return qwel::get_function(name); }

// Nothing runs when fn is null or an error is already pending, so one failed hook does not start
// another. Success means the call left Error_Code at zero.
int call_buffer_hook(void* fn) {
    if (!fn || Error_Code) return 0;
    qwel::call_function(static_cast<qwel::NameEntry*>(fn));
    return Error_Code == 0;
}

// *result is zeroed first, so callers see 0 on every failure path. The hook must leave an integer,
// which pop_integer takes; its 0 return means it got one.
int call_buffer_hook_int(void* fn, int* result) {
    *result = 0;
    if (!call_buffer_hook(fn)) return 0;
    return qwel::pop_integer(result) == 0;
}

void set_buffer_hook(const char* hook, const char* fname) {
    void** slot = nullptr;
    if (strcmp(hook, "par_sep") == 0) slot = &CBuf->par_sep;
    else if (strcmp(hook, "indent_hook") == 0) slot = &CBuf->indent_hook;
    else if (strcmp(hook, "wrap_hook") == 0) slot = &CBuf->wrap_hook;
    else if (strcmp(hook, "newline_indent_hook") == 0) slot = &CBuf->newline_indent_hook;
    // An unknown hook name leaves every slot untouched. A name that is not a script function
    // stores null, which clears that hook.
    if (!slot) return;
    *slot = lookup_script_function(fname);
}

} // namespace mox
