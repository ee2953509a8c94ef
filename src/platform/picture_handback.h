// The hand-back of a decoded picture from a decoder process, as bytes in memory
// shared with it: a header with the picture's own size, the size of the pixels that
// follow and where they lie in the picture (the fit into a box when one was asked,
// else the own size; cut to the part a view can show when one was asked), then the
// pixels row by row. The caller checks every figure against what it asked and
// against the memory it holds before it copies a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/picture_fit.h"
#include "platform/picture_view.h"
#include "platform/surface.h"

namespace tolvi {

constexpr int kMaxHandbackSide = 16384;
constexpr int64_t kMaxHandbackPixels = 100'000'000;

struct HandbackHeader {
  static constexpr uint32_t kMagic = 0x6C6F5433;
  uint32_t magic = kMagic;
  int32_t own_width = 0;
  int32_t own_height = 0;
  int32_t width = 0;  // of the part handed back
  int32_t height = 0;
  int32_t held_left = 0;  // where it lies in the fitted picture
  int32_t held_top = 0;
};

// A picture size the saver accepts: both sides within the side cap, the area
// within the pixel cap.
bool handback_size_allowed(Size size);

// The bytes a hand-back takes at most: for a fit into `box`, every fit of an
// accepted picture; without a box, a picture at the pixel cap.
std::size_t handback_capacity(std::optional<Size> box);

// What a decoder hands back for `picture` at its own size: fitted into `box` when
// one is given, then cut to the part `view` can show when one is given; `held` is
// where that lies in the fit. A picture handed back whole is moved, not copied.
Surface handback_part(Surface picture, std::optional<Size> box, std::optional<PictureView> view,
                      PictureRect& held);

// The header of a hand-back of `pixels`: the part `held` of a picture of `own`
// pixels, fitted as asked.
HandbackHeader handback_header(const Surface& pixels, Size own, const PictureRect& held);

// The part a hand-back with `header` holds (of the fit, or of the own size) when the
// header is exactly what was asked (`box`: the fit asked for, none for the own size;
// `view`: the part asked for, none for the whole) for a picture size the saver
// accepts; none otherwise. The pixels that follow take handback_pixel_bytes.
std::optional<PicturePart> checked_handback(const HandbackHeader& header, std::optional<Size> box,
                                            std::optional<PictureView> view);
uint64_t handback_pixel_bytes(const PicturePart& part);

// Writes `pixels` (the part `held` of a picture of `own` pixels, fitted as asked)
// into `memory`; false when it does not fit there.
bool write_handback(std::span<uint8_t> memory, const Surface& pixels, Size own,
                    const PictureRect& held);

// Takes the picture out of `memory` into `out`, its own size into `own` and, when
// given, the part it is into `part`; false, with all unchanged, when the header is
// not what was asked (`box`: the fit asked for, none for the own size; `view`: the
// part asked for, none for the whole) or the pixels would run past `memory`.
bool read_handback(std::span<const uint8_t> memory, std::optional<Size> box,
                   std::optional<PictureView> view, Surface& out, Size& own,
                   PicturePart* part = nullptr);

}  // namespace tolvi
