// Memory a host shows frames from, lent to the saver so that a frame is made
// straight into it rather than in Display and then copied there.
//
// Such memory may hold an older frame (a buffer the display server has given
// back holds the one it showed some frames ago, or the newest one where the
// server copied it out at once), so a frame made into it is more than its
// copies: every pixel the copies leave alone must take the value it had in the
// frame just before, which the host keeps elsewhere (`last`). Only the rows the
// host names stale can differ from that frame; in every other row the pixels
// the copies leave alone are right already.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixel_rect.h"
#include "platform/surface.h"

namespace tolvi {

struct LentFrame {
  // Display's pixel (x, y), for (x, y) inside `area`, is at to + y * to_stride + x,
  // and had in the frame presented last the value at last + y * last_stride + x.
  // Either origin may lie outside its memory when Display reaches past the edges
  // (make them with lent_origin); only pixels inside `area` are ever touched.
  Pixel* to = nullptr;
  std::ptrdiff_t to_stride = 0;
  const Pixel* last = nullptr;
  std::ptrdiff_t last_stride = 0;
  PixelRect area;  // in Display's coordinates
  // The rows of Display (inside `area`) where `to` may differ from `last`.
  int stale_top = 0, stale_bottom = 0;
};

// The origin of a LentFrame plane: where pixel (0, 0) of a Display lying at
// (left, top) of memory `pixels` with rows of `stride` pixels would be. Worked
// out on addresses, as that pixel may lie outside the memory.
inline Pixel* lent_origin(Pixel* pixels, std::ptrdiff_t stride, int left, int top) {
  const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(top) * stride + left;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pixels) +
                            static_cast<std::uintptr_t>(offset * std::ptrdiff_t{sizeof(Pixel)});
  return reinterpret_cast<Pixel*>(at);
}

}  // namespace tolvi
