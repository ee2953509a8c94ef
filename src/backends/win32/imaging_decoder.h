// Pictures with opacity decoded by the system's imaging component (WIC): the
// embedded PNG and BMP pictures of the dialog, which the OLE picture loader cannot read.
#pragma once

#include <span>
#include <string>

#include "platform/surface.h"

namespace tolvi::win32 {

// The pixels with the opacity in each pixel's top byte; empty when the bytes or
// the file cannot be decoded.
Surface decode_bytes(std::span<const unsigned char> bytes);
Surface decode_file(const std::string& path);

// The top byte of every pixel cleared.
void drop_alpha(Surface& picture);

}  // namespace tolvi::win32
