// edit/buffer_hooks.h -- the script functions a buffer can carry (paragraph
// separator, indent, wrap and newline-indent hooks) and how the editing
// commands call them.
#pragma once

namespace mox {

// The script function of that name, or null when it is not a script function.
void* lookup_script_function(const char* name);
// Calls a buffer hook with no arguments; 1 when it ran and left no error.
int call_buffer_hook(void* fn);
// Calls fn and takes the integer it must leave; 0 on any error (the caller
// looks at Error_Code).
int call_buffer_hook_int(void* fn, int* result);
// Stores the function named fname in the current buffer's slot named hook
// ("par_sep", "indent_hook", "wrap_hook", "newline_indent_hook"); other hook
// names are ignored.
void set_buffer_hook(const char* hook, const char* fname);

} // namespace mox
