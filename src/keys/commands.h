// keys/commands.h -- the table of the editor's internal commands, which
// bindings and `call` reach by name.
#pragma once
#include "keys/keymap.h"

namespace mox {

constexpr int COMMAND_COUNT = 61;
// The commands in table order, then a row with a null name.
extern const Command Command_Table[COMMAND_COUNT + 1];

} // namespace mox
