// The preview mode (/p): the sample picture in a child window of the host's pane,
// at its top-left corner and sized to it, until the pane goes.
#pragma once

#include <cstdint>

#include "preview/preview_host.h"

namespace tolvi {

// Runs the preview in the pane `handle` names; the exit status. A handle that
// names no pane ends it at once with status 0: nothing would ever end it else.
int Run_Preview(uint32_t handle, PreviewHost& host);

}  // namespace tolvi
