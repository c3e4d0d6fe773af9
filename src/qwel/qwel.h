// qwel/qwel.h -- the public interface of the Qwel interpreter. The editor
// reaches the interpreter only through this header.
#pragma once

namespace qwel {
}
