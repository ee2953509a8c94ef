/*
 * Builds picture files in memory as byte strings: BMPs are written byte by byte from a function
 * that gives each pixel's colour, JPEGs are encoded by gdk-pixbuf. Colours are 0xRRGGBB in both.
 */
#include "picture_files.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tolvi::e2e {

namespace {

void put_le(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string bmp_bytes(int width, int height, const std::function<uint32_t(int, int)>& colour) {
  constexpr uint32_t kHeaderBytes = 14 + 40;
  // BMP rows fill whole groups of 4 bytes: at width 3, 9 bytes of pixels round up to 12.
  const uint32_t row_bytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t data_bytes = row_bytes * static_cast<uint32_t>(height);
  std::string out = "BM";
  put_le(out, kHeaderBytes + data_bytes, 4);
  put_le(out, 0, 4);
  put_le(out, kHeaderBytes, 4);
  put_le(out, 40, 4);
  put_le(out, static_cast<uint32_t>(width), 4);
  put_le(out, static_cast<uint32_t>(height), 4);  // bottom-up rows
  put_le(out, 1, 2);
  put_le(out, 24, 2);
  put_le(out, 0, 4);
  put_le(out, data_bytes, 4);
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  // The last row goes first, yet colour() still gets y counted from the top; each pixel is stored
  // blue, green, red.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>((c >> 8) & 0xFF);
      out += static_cast<char>((c >> 16) & 0xFF);
    }
    out.append(row_bytes - static_cast<uint32_t>(width) * 3, '\0');
  }
  return out;
}

std::string solid_bmp(int width, int height, uint32_t colour) {
  return bmp_bytes(width, height, [colour](int, int) { return colour; });
}

std::string solid_jpeg(int width, int height, uint32_t colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  // The fill colour is RGBA, so 0x123456 is passed as 0x123456FF.
  gdk_pixbuf_fill(pixbuf, colour << 8 | 0xFF);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "95", nullptr);
  // When encoding fails the buffer is null, and the result is an empty string.
  std::string bytes(buffer != nullptr ? buffer : "", size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

}  // namespace tolvi::e2e
