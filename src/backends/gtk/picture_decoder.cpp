// On its own in this file, so that a test program can link a decoder mode of its own.
#include "backends/gtk/picture_decoder.h"

namespace tolvi::gtk {

int run_picture_decoder(int argc, const char* const* argv) {
  return decoder_main(argc, argv, picture_decoder_parts());
}

}  // namespace tolvi::gtk
