/*
 * Carries a decoded picture through a block of bytes, with code for both ends. The sender fits and
 * cuts with handback_part, then write_handback stores header and pixels. The receiver's
 * read_handback has checked_handback work out the expected part from the request and compare it
 * with the header before pixels are copied. Both ends rely on fit_size and held_part giving equal
 * results, so they must agree on those rules.
 */
#include "platform/picture_handback.h"

#include <algorithm>
#include <cstring>

namespace tolvi {

namespace {

constexpr std::size_t kPixelBytes = sizeof(Pixel);

}  // namespace

bool handback_size_allowed(Size size) {
  // The area cap matters beyond the side cap: 16384 x 16384 passes both side tests but has
  // 268,435,456 pixels and is refused.
  return size.width > 0 && size.height > 0 && size.width <= kMaxHandbackSide &&
         size.height <= kMaxHandbackSide && int64_t{size.width} * size.height <= kMaxHandbackPixels;
}

std::size_t handback_capacity(std::optional<Size> box) {
  int64_t pixels = kMaxHandbackPixels;
  if (box) {
    // The longer side of a fit takes the box's side in its direction, the other is
    // no longer than it: a square of the box's longer side holds every fit.
    const int64_t side = std::max(box->width, box->height);
    // A 640 x 480 box reserves 640 * 640 = 409,600 pixels, enough for a 640 x 576 fit.
    pixels = std::min(pixels, side * side);
  }
  return sizeof(HandbackHeader) + static_cast<std::size_t>(pixels) * kPixelBytes;
}

Surface handback_part(Surface picture, std::optional<Size> box, std::optional<PictureView> view,
                      PictureRect& held) {
  // The fit comes before the cut because the view's rectangle is measured in the fitted picture.
  if (box) {
    Surface fitted;
    fit_picture(picture, *box, fitted);
    picture = std::move(fitted);
  }
  const Size size{picture.width(), picture.height()};
  const PictureRect all{0, 0, size.width, size.height};
  held = view ? held_part(size, *view) : all;
  if (held == all) return picture;
  Surface cut;
  cut_picture(picture, held, cut);
  return cut;
}

HandbackHeader handback_header(const Surface& pixels, Size own, const PictureRect& held) {
  HandbackHeader header;
  header.own_width = own.width;
  header.own_height = own.height;
  header.width = pixels.width();
  header.height = pixels.height();
  header.held_left = held.left;
  header.held_top = held.top;
  return header;
}

std::optional<PicturePart> checked_handback(const HandbackHeader& header, std::optional<Size> box,
                                            std::optional<PictureView> view) {
  const Size picture_size{header.own_width, header.own_height};
  if (header.magic != HandbackHeader::kMagic || !handback_size_allowed(picture_size))
    return std::nullopt;
  // Exactly the part asked for: of the fit (or the own size), cut to the view.
  const Size whole = box ? fit_size(*box, picture_size) : picture_size;
  const PictureRect held =
      view ? held_part(whole, *view) : PictureRect{0, 0, whole.width, whole.height};
  const Size size{header.width, header.height};
  // Zero sides pass: a 1000 x 1 picture fitted into 100 x 100 rounds to 100 x 0, and its hand-back
  // is a header alone.
  if (header.held_left != held.left || header.held_top != held.top ||
      size != Size{held.width(), held.height()} || size.width < 0 || size.height < 0)
    return std::nullopt;
  return PicturePart{whole, held};
}

uint64_t handback_pixel_bytes(const PicturePart& part) {
  // Widened to 64 bits before multiplying. The casts need sides that are not negative, which
  // checked_handback ensures.
  return uint64_t{static_cast<uint32_t>(part.held.width())} *
         static_cast<uint32_t>(part.held.height()) * kPixelBytes;
}

bool write_handback(std::span<uint8_t> memory, const Surface& pixels, Size own,
                    const PictureRect& held) {
  const HandbackHeader header = handback_header(pixels, own, held);
  const std::span<const Pixel> data = pixels.pixels();
  // The header's size is tested first, since the unsigned subtraction would otherwise wrap to a
  // huge amount of room.
  if (memory.size() < sizeof header || memory.size() - sizeof header < data.size_bytes())
    return false;
  std::memcpy(memory.data(), &header, sizeof header);
  if (!data.empty()) std::memcpy(memory.data() + sizeof header, data.data(), data.size_bytes());
  return true;
}

bool read_handback(std::span<const uint8_t> memory, std::optional<Size> box,
                   std::optional<PictureView> view, Surface& out, Size& own, PicturePart* part) {
  HandbackHeader header;
  if (memory.size() < sizeof header) return false;
  // Copied out once, so `memory` needs no alignment and the values checked are the values used
  // later, even if the shared bytes change.
  std::memcpy(&header, memory.data(), sizeof header);
  const std::optional<PicturePart> held = checked_handback(header, box, view);
  if (!held) return false;
  const uint64_t wanted = handback_pixel_bytes(*held);
  if (memory.size() - sizeof header < wanted) return false;
  const auto bytes = static_cast<std::size_t>(wanted);
  // Filled aside and moved into `out` after the last check, with the background of `out` carried
  // over.
  Surface picture(held->held.width(), held->held.height(), out.background());
  if (bytes > 0) std::memcpy(picture.pixels().data(), memory.data() + sizeof header, bytes);
  out = std::move(picture);
  own = {header.own_width, header.own_height};
  if (part != nullptr) *part = *held;
  return true;
}

}  // namespace tolvi
