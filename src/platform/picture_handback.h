// The hand-back of a decoded picture from a decoder process, as bytes in memory
// shared with it: a header with the picture's own size and the size of the pixels
// that follow (the fit into a box when one was asked, else the own size), then the
// pixels row by row. The caller checks every figure against what it asked and
// against the memory it holds before it copies a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/picture_fit.h"
#include "platform/surface.h"

namespace tolvi {

constexpr int kMaxHandbackSide = 16384;
constexpr int64_t kMaxHandbackPixels = 100'000'000;

struct HandbackHeader {
  static constexpr uint32_t kMagic = 0x6C6F5432;
  uint32_t magic = kMagic;
  int32_t own_width = 0;
  int32_t own_height = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A picture size the saver accepts: both sides within the side cap, the area
// within the pixel cap.
bool handback_size_allowed(Size size);

// The bytes a hand-back takes at most: for a fit into `box`, every fit of an
// accepted picture; without a box, a picture at the pixel cap.
std::size_t handback_capacity(std::optional<Size> box);

// Writes `picture` (`own`: the picture's own size) into `memory`; false when it
// does not fit there.
bool write_handback(std::span<uint8_t> memory, const Surface& picture, Size own);

// Takes the picture out of `memory` into `out` and its own size into `own`; false,
// with both unchanged, when the header is not what was asked (`box`: the fit asked
// for, none for the own size) or the pixels would run past `memory`.
bool read_handback(std::span<const uint8_t> memory, std::optional<Size> box, Surface& out,
                   Size& own);

}  // namespace tolvi
