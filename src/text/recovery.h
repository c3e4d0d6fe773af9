// text/recovery.h -- the one non-local return: the text store throws
// RecoveryJump after reporting an allocation failure; start-up and the main
// loop catch it at their recovery points.
#pragma once

namespace mox {

struct RecoveryJump {};

[[noreturn]] inline void jump_to_recovery_point() { throw RecoveryJump{}; }

} // namespace mox
