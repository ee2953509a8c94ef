// The decoder mode of the program (the command line is_decoder_command accepts): decodes
// one picture with gdk-pixbuf in a locked-down process (picture_process.h). Before the
// lock-down it decodes a tiny picture of every accepted kind, so that gdk-pixbuf has
// loaded its modules and the WMF loader its libraries; the fonts the WMF loader opens
// while it draws text stay readable by name.
#pragma once

#include "backends/posix/picture_process.h"

namespace tolvi::gtk {

// The decoder mode's exit status.
int run_picture_decoder(int argc, const char* const* argv);

// What it runs: gdk-pixbuf's decoding, the warm-up, the WMF loader's font folder
// (decoder_parts.cpp).
DecoderParts picture_decoder_parts();

}  // namespace tolvi::gtk
