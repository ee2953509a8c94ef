// Ending at once, quietly and with status 0, when the host asks a program to
// stop with SIGTERM or SIGINT.
#pragma once

namespace tolvi {

// From now on SIGTERM and SIGINT end the process at once with status 0,
// whatever it is doing (decoding a large picture included): nothing is left
// to save, and nothing is written to standard error.
void end_quietly_on_termination();

}  // namespace tolvi
