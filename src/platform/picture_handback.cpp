#include "platform/picture_handback.h"

#include <algorithm>
#include <cstring>

namespace tolvi {

namespace {

constexpr std::size_t kPixelBytes = sizeof(Pixel);

}  // namespace

bool handback_size_allowed(Size size) {
  return size.width > 0 && size.height > 0 && size.width <= kMaxHandbackSide &&
         size.height <= kMaxHandbackSide && int64_t{size.width} * size.height <= kMaxHandbackPixels;
}

std::size_t handback_capacity(std::optional<Size> box) {
  int64_t pixels = kMaxHandbackPixels;
  if (box) {
    // The longer side of a fit takes the box's side in its direction, the other is
    // no longer than it: a square of the box's longer side holds every fit.
    const int64_t side = std::max(box->width, box->height);
    pixels = std::min(pixels, side * side);
  }
  return sizeof(HandbackHeader) + static_cast<std::size_t>(pixels) * kPixelBytes;
}

bool write_handback(std::span<uint8_t> memory, const Surface& picture, Size own) {
  HandbackHeader header;
  header.own_width = own.width;
  header.own_height = own.height;
  header.width = picture.width();
  header.height = picture.height();
  const std::span<const Pixel> pixels = picture.pixels();
  if (memory.size() < sizeof header || memory.size() - sizeof header < pixels.size_bytes())
    return false;
  std::memcpy(memory.data(), &header, sizeof header);
  if (!pixels.empty())
    std::memcpy(memory.data() + sizeof header, pixels.data(), pixels.size_bytes());
  return true;
}

bool read_handback(std::span<const uint8_t> memory, std::optional<Size> box, Surface& out,
                   Size& own) {
  HandbackHeader header;
  if (memory.size() < sizeof header) return false;
  std::memcpy(&header, memory.data(), sizeof header);
  const Size picture_size{header.own_width, header.own_height};
  const Size size{header.width, header.height};
  if (header.magic != HandbackHeader::kMagic || !handback_size_allowed(picture_size)) return false;
  if (size != (box ? fit_size(*box, picture_size) : picture_size)) return false;
  if (size.width < 0 || size.height < 0) return false;
  const uint64_t wanted = uint64_t{static_cast<uint32_t>(size.width)} *
                          static_cast<uint32_t>(size.height) * kPixelBytes;
  if (memory.size() - sizeof header < wanted) return false;
  const auto bytes = static_cast<std::size_t>(wanted);
  Surface picture(size.width, size.height, out.background());
  if (bytes > 0) std::memcpy(picture.pixels().data(), memory.data() + sizeof header, bytes);
  out = std::move(picture);
  own = picture_size;
  return true;
}

}  // namespace tolvi
