// Decoding a picture held in memory (an embedded asset) into a surface.
#pragma once

#include <span>

#include "platform/surface.h"

namespace tolvi::gtk {

// Any format gdk-pixbuf reads; alpha is dropped. An empty surface when the
// bytes are not a picture.
Surface decode_picture_bytes(std::span<const unsigned char> bytes);

}  // namespace tolvi::gtk
