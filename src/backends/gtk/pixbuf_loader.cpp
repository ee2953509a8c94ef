#include "backends/gtk/pixbuf_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tolvi::gtk {

namespace {

constexpr Pixel kSystemWindowColor = 0x00FFFFFF;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Placeable WMF header: key, handle, bounding box (left, top, right, bottom), inch, ...
constexpr std::array<uint8_t, 4> kPlaceableKey = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr std::size_t kPlaceableHeaderBytes = 22;
constexpr std::size_t kPlaceableBoxAt = 6;
constexpr std::size_t kPlaceableInchAt = 14;
// The Windows picture loader shows a placeable WMF at 96 pixels per inch.
constexpr int64_t kWindowsDpi = 96;

constexpr const char* kAcceptedFormats[] = {"bmp", "gif", "jpeg", "wmf"};

bool size_allowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

struct PictureSize {
  int64_t width = 0;
  int64_t height = 0;
};

int16_t word_at(const uint8_t* p, std::size_t at) {
  return static_cast<int16_t>(p[at] | (p[at + 1] << 8));
}

// The Windows size of a placeable WMF, its units x 96 / its inch (to the nearest
// pixel); nothing for other data.
std::optional<PictureSize> placeable_wmf_size(std::span<const uint8_t> head) {
  if (head.size() < kPlaceableHeaderBytes) return std::nullopt;
  if (std::memcmp(head.data(), kPlaceableKey.data(), kPlaceableKey.size()) != 0)
    return std::nullopt;
  const uint8_t* p = head.data();
  const int64_t inch = static_cast<uint16_t>(word_at(p, kPlaceableInchAt));
  if (inch == 0) return PictureSize{};
  const auto side = [&](std::size_t from, std::size_t to) {
    const int64_t units = std::abs(word_at(p, to) - word_at(p, from));
    return (units * kWindowsDpi + inch / 2) / inch;
  };
  return PictureSize{side(kPlaceableBoxAt, kPlaceableBoxAt + 4),
                     side(kPlaceableBoxAt + 2, kPlaceableBoxAt + 6)};
}

// A WMF without the placeable header starts with its type (1 or 2), its header size in
// words (9) and its version.
bool plain_wmf(std::span<const uint8_t> head) {
  if (head.size() < 6) return false;
  const int type = word_at(head.data(), 0);
  const int version = word_at(head.data(), 4);
  return (type == 1 || type == 2) && word_at(head.data(), 2) == 9 &&
         (version == 0x0100 || version == 0x0300);
}

// BMP file header and info header fields.
constexpr std::array<uint8_t, 2> kBmpKey = {'B', 'M'};
constexpr std::size_t kBmpHeadBytes = 34;
constexpr std::size_t kBmpPixelsAt = 10;
constexpr std::size_t kBmpInfoSizeAt = 14;
constexpr std::size_t kBmpWidthAt = 18;
constexpr std::size_t kBmpHeightAt = 22;
constexpr std::size_t kBmpBitsAt = 28;
constexpr std::size_t kBmpCompressionAt = 30;
constexpr uint32_t kBmpInfoHeaderBytes = 40;
constexpr uint32_t kBmpUncompressed = 0;
constexpr uint32_t kBmpBitFields = 3;

uint32_t dword_at(const uint8_t* p, std::size_t at) {
  return static_cast<uint32_t>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16)) |
         (static_cast<uint32_t>(p[at + 3]) << 24);
}

// The bytes an uncompressed BMP needs to hold all its rows; 0 when unknown. The
// bitmap decoder shows a truncated file's missing rows as black instead of failing.
uint64_t bmp_length(std::span<const uint8_t> head) {
  if (head.size() < kBmpHeadBytes) return 0;
  const uint8_t* p = head.data();
  if (std::memcmp(p, kBmpKey.data(), kBmpKey.size()) != 0) return 0;
  if (dword_at(p, kBmpInfoSizeAt) < kBmpInfoHeaderBytes) return 0;
  const uint32_t compression = dword_at(p, kBmpCompressionAt);
  if (compression != kBmpUncompressed && compression != kBmpBitFields) return 0;
  const int64_t width = static_cast<int32_t>(dword_at(p, kBmpWidthAt));
  const int64_t height = static_cast<int32_t>(dword_at(p, kBmpHeightAt));
  const int64_t bits = static_cast<uint16_t>(word_at(p, kBmpBitsAt));
  if (width <= 0 || bits == 0) return 0;
  const uint64_t row_bytes = static_cast<uint64_t>((width * bits + 31) / 32 * 4);
  return dword_at(p, kBmpPixelsAt) + row_bytes * static_cast<uint64_t>(std::abs(height));
}

// One picture's decoding: bytes are fed in pieces, the result taken at the end.
class Decoder {
 public:
  // `head`: the data's first bytes, at least the headers' worth if the data has it.
  explicit Decoder(std::span<const uint8_t> head)
      : loader_(gdk_pixbuf_loader_new()),
        vector_size_(placeable_wmf_size(head)),
        needed_bytes_(bmp_length(head)) {
    // The WMF decoder renders whatever size it is given, and leaks when it is refused one:
    // a WMF the size of which is unknown or out of bounds is never handed to it.
    if (plain_wmf(head)) rejected_ = true;
    if (vector_size_ && !size_allowed(vector_size_->width, vector_size_->height)) rejected_ = true;
    g_signal_connect(loader_, "size-prepared", G_CALLBACK(on_size_prepared), this);
  }
  ~Decoder() {
    if (!closed_) gdk_pixbuf_loader_close(loader_, nullptr);
    g_object_unref(loader_);
    release_orphan();
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool feed(const uint8_t* data, std::size_t size) {
    if (rejected_) return false;
    GError* error = nullptr;
    fed_bytes_ += size;
    const bool ok = gdk_pixbuf_loader_write(loader_, data, size, &error);
    if (error) g_error_free(error);
    return ok && !rejected_;
  }

  bool finish(Surface& out);

 private:
  static void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer self) {
    auto* decoder = static_cast<Decoder*>(self);
    if (!format_accepted(loader)) return decoder->reject();
    if (width > 0 && height > 0) {
      if (!size_allowed(width, height)) decoder->reject();
      return;
    }
    // A vector picture asks for a size; only a placeable WMF says which.
    const auto size = decoder->vector_size_;
    if (!size || !size_allowed(size->width, size->height)) return decoder->reject();
    gdk_pixbuf_loader_set_size(loader, static_cast<int>(size->width),
                               static_cast<int>(size->height));
  }

  // The WMF decoder keeps a reference to the picture it made and never drops it; once
  // the loader is gone, whatever references remain beyond ours are that one.
  void release_orphan() {
    if (!orphan_) return;
    while (G_OBJECT(orphan_)->ref_count > 1) g_object_unref(orphan_);
    g_object_unref(orphan_);
  }

  void reject() {
    rejected_ = true;
    gdk_pixbuf_loader_set_size(loader_, 0, 0);  // the decoder stops before allocating
  }

  static bool format_accepted(GdkPixbufLoader* loader) {
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    if (!format) return false;
    gchar* name = gdk_pixbuf_format_get_name(format);
    bool accepted = false;
    for (const char* want : kAcceptedFormats) accepted = accepted || g_strcmp0(name, want) == 0;
    g_free(name);
    return accepted;
  }

  GdkPixbufLoader* loader_;
  std::optional<PictureSize> vector_size_;  // the size to render a placeable WMF at
  uint64_t needed_bytes_;
  uint64_t fed_bytes_ = 0;
  GdkPixbuf* orphan_ = nullptr;
  bool closed_ = false;
  bool rejected_ = false;
};

// Copies an 8-bit RGB(A) pixbuf into a surface, blending alpha over the window colour.
bool picture_from_pixbuf(GdkPixbuf* pixbuf, Surface& out) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (!size_allowed(width, height) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return false;
  if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) return false;
  if (channels != (alpha ? 4 : 3)) return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  Surface picture(width, height, kSystemWindowColor);
  for (int y = 0; y < height; ++y) {
    const guint8* from = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    Pixel* to = picture.row(y);
    for (int x = 0; x < width; ++x, from += channels) {
      int r = from[0], g = from[1], b = from[2];
      if (alpha && from[3] != 255) {
        const int a = from[3];
        r = (r * a + 255 * (255 - a) + 127) / 255;
        g = (g * a + 255 * (255 - a) + 127) / 255;
        b = (b * a + 255 * (255 - a) + 127) / 255;
      }
      to[x] = rgb(r, g, b);
    }
  }
  out = std::move(picture);
  return true;
}

bool Decoder::finish(Surface& out) {
  GError* error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader_, &error);
  closed_ = true;
  if (error) g_error_free(error);
  if (!closed || rejected_ || fed_bytes_ < needed_bytes_) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_);  // first frame of an animation
  if (!pixbuf) return false;
  if (vector_size_) orphan_ = GDK_PIXBUF(g_object_ref(pixbuf));
  return picture_from_pixbuf(pixbuf, out);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool load_picture_bytes(std::span<const uint8_t> bytes, Surface& out) {
  if (bytes.empty()) return false;
  Decoder decoder(bytes);
  for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes) {
    if (!decoder.feed(bytes.data() + at, std::min(kChunkBytes, bytes.size() - at))) return false;
  }
  return decoder.finish(out);
}

bool PixbufLoader::load(const std::string& path, Surface& out) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<uint8_t> chunk(kChunkBytes);
  std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file.get());
  Decoder decoder({chunk.data(), got});
  while (got > 0) {
    if (!decoder.feed(chunk.data(), got)) return false;
    got = std::fread(chunk.data(), 1, chunk.size(), file.get());
  }
  if (std::ferror(file.get())) return false;
  return decoder.finish(out);
}

}  // namespace tolvi::gtk
