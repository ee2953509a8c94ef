/*
 * Turns BMP, GIF, JPEG and placeable WMF bytes into a Surface through OLE. load_picture_bytes
 * tells the kind from the leading bytes, refuses a bad size the header declares, lets OLE decode,
 * and for bitmaps checks the size again on the result. The picture is then drawn over white into a
 * DIB section and copied out. COM is started by constructing an OlePictureLoader on the thread
 * that decodes.
 */
#include "backends/win32/ole_picture_loader.h"

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <optional>

#include "backends/win32/dib_section.h"
#include "backends/win32/picture_file.h"

namespace tolvi::win32 {

namespace {

constexpr Pixel kSystemWindowColor = 0x00FFFFFF;
constexpr int64_t kWindowsDpi = 96;
constexpr double kHimetricPerInch = 2540.0;

// Placeable WMF header: key, handle, bounding box (left, top, right, bottom), inch.
constexpr uint8_t kPlaceableKey[] = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr std::size_t kPlaceableHeaderBytes = 22;
// The box follows a 4-byte key and a 2-byte handle: left at 6, top at 8, right at 10, bottom at
// 12, and so the inch at 14.
constexpr std::size_t kPlaceableBoxAt = 6;
constexpr std::size_t kPlaceableInchAt = 14;

enum class Kind { kNone, kBmp, kGif, kJpeg, kPlaceableWmf };

// Where the header gives the picture's size, so that a huge one is refused
// before the decoder makes its bitmap.
constexpr std::size_t kGifSizeAt = 6;
constexpr std::size_t kBmpInfoSizeAt = 14;
// The 14-byte file header is followed by the info header, whose first 4 bytes are its own length;
// the width comes next, at 18.
constexpr std::size_t kBmpSizeAt = 18;
constexpr uint32_t kBmpCoreHeaderBytes = 12;

bool starts_with(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> key) {
  return bytes.size() >= key.size() && std::memcmp(bytes.data(), key.begin(), key.size()) == 0;
}

Kind kind_of(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, {'B', 'M'})) return Kind::kBmp;
  if (starts_with(bytes, {'G', 'I', 'F', '8'})) return Kind::kGif;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return Kind::kJpeg;
  // Asking for the full header here lets placeable_size read its fixed offsets without checking
  // the length.
  if (bytes.size() >= kPlaceableHeaderBytes &&
      std::memcmp(bytes.data(), kPlaceableKey, sizeof kPlaceableKey) == 0)
    return Kind::kPlaceableWmf;
  return Kind::kNone;
}

// Little-endian and signed; the caller makes sure that at + 1 is inside the span. Unsigned fields
// are cast back: the bytes 40 9C (hex) read as -25536, and as uint16_t they are 40000 again.
int16_t word_at(std::span<const uint8_t> p, std::size_t at) {
  return static_cast<int16_t>(p[at] | (p[at + 1] << 8));
}

struct PictureSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The placeable header's size at 96 pixels per inch, to the nearest pixel.
PictureSize placeable_size(std::span<const uint8_t> p) {
  const int64_t inch = static_cast<uint16_t>(word_at(p, kPlaceableInchAt));
  // Avoids a division by zero; the empty size returned is then refused by size_allowed.
  if (inch == 0) return {};
  const auto side = [&](std::size_t from, std::size_t to) {
    const int64_t units = std::abs(word_at(p, to) - word_at(p, from));
    // Adding half the divisor rounds to nearest: 1000 units at 1440 per inch give (96000 + 720) /
    // 1440 = 67, where plain division would give 66.
    return (units * kWindowsDpi + inch / 2) / inch;
  };
  return {side(kPlaceableBoxAt, kPlaceableBoxAt + 4),
          side(kPlaceableBoxAt + 2, kPlaceableBoxAt + 6)};
}

int32_t long_at(std::span<const uint8_t> p, std::size_t at) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(p[at]) | (static_cast<uint32_t>(p[at + 1]) << 8) |
      (static_cast<uint32_t>(p[at + 2]) << 16) | (static_cast<uint32_t>(p[at + 3]) << 24));
}

// The size a GIF's or a BMP's header declares; nothing for other kinds, or
// when the header is too short to say.
std::optional<PictureSize> declared_size(Kind kind, std::span<const uint8_t> p) {
  if (kind == Kind::kGif && p.size() >= kGifSizeAt + 4)
    return PictureSize{static_cast<uint16_t>(word_at(p, kGifSizeAt)),
                       static_cast<uint16_t>(word_at(p, kGifSizeAt + 2))};
  if (kind != Kind::kBmp || p.size() < kBmpSizeAt + 8) return std::nullopt;
  // The core header stores its sides as 16-bit words, the longer ones as signed 32-bit values.
  if (static_cast<uint32_t>(long_at(p, kBmpInfoSizeAt)) == kBmpCoreHeaderBytes)
    return PictureSize{static_cast<uint16_t>(word_at(p, kBmpSizeAt)),
                       static_cast<uint16_t>(word_at(p, kBmpSizeAt + 2))};
  // A negative height marks a top-down bitmap. Widening to 64 bits before abs keeps even
  // -2147483648 representable.
  return PictureSize{std::abs(static_cast<int64_t>(long_at(p, kBmpSizeAt))),
                     std::abs(static_cast<int64_t>(long_at(p, kBmpSizeAt + 4)))};
}

bool size_allowed(const PictureSize& s) {
  return s.width > 0 && s.height > 0 && s.width <= kMaxPictureSide && s.height <= kMaxPictureSide &&
         s.width * s.height <= kMaxPicturePixels;
}

// Returns a picture holding one reference that the caller must release, or null.
IPicture* ole_load(std::span<const uint8_t> bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (memory == nullptr) return nullptr;
  void* data = GlobalLock(memory);
  if (data == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  // TRUE makes the stream own the memory and free it on its last release; if creation fails the
  // memory is still ours to free.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    return nullptr;
  }
  IPicture* picture = nullptr;
  const HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE,
                                        IID_IPicture, reinterpret_cast<void**>(&picture));
  stream->Release();
  return SUCCEEDED(loaded) ? picture : nullptr;
}

// A bitmap picture's size in pixels, from its bitmap.
std::optional<PictureSize> bitmap_size(IPicture* picture) {
  SHORT type = PICTYPE_UNINITIALIZED;
  OLE_HANDLE handle = 0;
  if (FAILED(picture->get_Type(&type)) || type != PICTYPE_BITMAP) return std::nullopt;
  // The handle still belongs to the picture, so it is only measured here, never deleted.
  if (FAILED(picture->get_Handle(&handle))) return std::nullopt;
  BITMAP bitmap{};
  if (GetObjectW(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle)), sizeof bitmap,
                 &bitmap) == 0)
    return std::nullopt;
  return PictureSize{bitmap.bmWidth, std::abs(bitmap.bmHeight)};
}

// Draws the whole picture over a white image of `size`.
bool render(IPicture* picture, const PictureSize& size, Surface& out) {
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  if (FAILED(picture->get_Width(&width)) || FAILED(picture->get_Height(&height))) return false;
  DibSection image(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!image.valid()) return false;
  image.fill(kSystemWindowColor);
  // HIMETRIC coordinates run upwards, so the source starts at `height` and extends by -height to
  // come out upright.
  const HRESULT drawn = picture->Render(image.dc(), 0, 0, image.width(), image.height(), 0, height,
                                        width, -height, nullptr);
  // GDI may batch drawing calls; they must be finished before the pixels are read directly.
  GdiFlush();
  if (FAILED(drawn)) return false;
  image.copy_to(out);
  return true;
}

}  // namespace

bool load_picture_bytes(std::span<const uint8_t> bytes, Surface& out) {
  const Kind kind = kind_of(bytes);
  if (kind == Kind::kNone) return false;
  std::optional<PictureSize> size =
      kind == Kind::kPlaceableWmf ? placeable_size(bytes) : declared_size(kind, bytes);
  // A JPEG has no declared size at this point and passes on to be measured after decoding.
  if (size && !size_allowed(*size)) return false;
  IPicture* picture = ole_load(bytes);
  if (picture == nullptr) return false;
  // The decoded bitmap's own size replaces the header's claim; a picture that is no bitmap leaves
  // it empty and the load fails.
  if (kind != Kind::kPlaceableWmf) size = bitmap_size(picture);
  // Evaluated in this order, `out` is written only after the size has passed and the drawing has
  // succeeded.
  const bool done = size && size_allowed(*size) && render(picture, *size, out);
  picture->Release();
  return done;
}

OlePictureLoader::OlePictureLoader() {
  com_started_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

OlePictureLoader::~OlePictureLoader() {
  // Balances only a successful start, so COM set up by others on this thread stays as it was.
  if (com_started_) CoUninitialize();
}

bool OlePictureLoader::load(const std::string& path, Surface& out) {
  const std::optional<std::string> bytes = read_picture_file(path);
  if (!bytes) return false;
  return load_picture_bytes(
      std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), out);
}

}  // namespace tolvi::win32
