// main/stubs.cpp -- placeholders for subsystems that are not built yet (see
// stubs.h). Delete a stub when its real implementation lands.
#include "main/stubs.h"

#include "platform/files.h"

#include "display/window.h"
#include "platform/messages.h"
#include "platform/console.h"
#include "text/buffer.h"

#include <cstdio>


namespace mox {




} // namespace mox
