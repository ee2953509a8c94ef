// Small pictures of each kind, built byte by byte for the loader's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace tolvi::testing {

class Bytes {
 public:
  std::vector<uint8_t> data;
  Bytes& u8(int v) {
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  Bytes& u32(uint32_t v) {
    return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16));
  }
  Bytes& text(const char* s) {
    while (*s) u8(*s++);
    return *this;
  }
  Bytes& chars(const std::string& s) {  // NUL characters included
    for (const char c : s) u8(c);
    return *this;
  }
};

// An uncompressed 24-bit BMP of w x h, bottom-up: left half red, right half blue.
inline std::vector<uint8_t> half_red_half_blue_bmp(int w, int h) {
  const int stride = (w * 3 + 3) & ~3;
  Bytes b;
  b.text("BM").u32(54 + stride * h).u32(0).u32(54);
  b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(stride * h).u32(2835).u32(2835).u32(0).u32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.u8(x < w / 2 ? 0 : 255).u8(0).u8(x < w / 2 ? 255 : 0);
    for (int pad = w * 3; pad < stride; ++pad) b.u8(0);
  }
  return b.data;
}

// A GIF of `width` x `height` pixels with a four-colour table: 0 red, 1 green, 2 blue,
// 3 black; `transparent` (or -1) is the transparent index. `frames` copies of the
// picture follow each other, the later ones with every index shifted by one.
inline std::vector<uint8_t> gif(int width, int height, const std::vector<int>& indexes,
                                int transparent, int frames = 1, int canvas_w = 0,
                                int canvas_h = 0) {
  Bytes b;
  b.text("GIF89a").u16(canvas_w ? canvas_w : width).u16(canvas_h ? canvas_h : height);
  b.u8(0x81).u8(0).u8(0);  // global table of 4 colours
  for (int c : {0xFF0000, 0x00FF00, 0x0000FF, 0x000000})
    b.u8(c >> 16).u8((c >> 8) & 0xFF).u8(c & 0xFF);
  for (int frame = 0; frame < frames; ++frame) {
    b.u8(0x21).u8(0xF9).u8(4).u8(transparent >= 0 ? 0x05 : 0x04).u16(10);
    b.u8(transparent >= 0 ? transparent : 0).u8(0);
    b.u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0);
    // LZW with 3-bit codes: a clear code before every pair of pixels keeps the width fixed.
    std::vector<int> codes;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      if (i % 2 == 0) codes.push_back(4);
      codes.push_back((indexes[i] + frame) % 4);
    }
    codes.push_back(5);
    std::vector<uint8_t> packed;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
      acc |= static_cast<uint32_t>(code) << bits;
      bits += 3;
      while (bits >= 8) {
        packed.push_back(static_cast<uint8_t>(acc & 0xFF));
        acc >>= 8;
        bits -= 8;
      }
    }
    if (bits > 0) packed.push_back(static_cast<uint8_t>(acc));
    b.u8(2);  // minimum code size
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
      b.u8(static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) b.u8(packed[at + i]);
    }
    b.u8(0);
  }
  b.u8(0x3B);
  return b.data;
}

// The metafile `records` (ending in its EOF record) as a placeable WMF: the
// placeable header for a bounding box of `units_w` x `units_h` at `inch` units per
// inch with its checksum, then the metafile header, which names `objects` objects
// and a largest record of `largest` words.
inline std::vector<uint8_t> placeable_file(const Bytes& records, int units_w, int units_h, int inch,
                                           int objects, uint32_t largest) {
  Bytes b;
  b.u32(0x9AC6CDD7).u16(0).u16(0).u16(0).u16(units_w).u16(units_h).u16(inch).u32(0);
  uint16_t checksum = 0;
  for (std::size_t at = 0; at < 20; at += 2)
    checksum ^= static_cast<uint16_t>(b.data[at] | (b.data[at + 1] << 8));
  b.u16(checksum);
  const auto words = static_cast<uint32_t>(9 + records.data.size() / 2);
  b.u16(1).u16(9).u16(0x0300).u32(words).u16(objects).u32(largest).u16(0);
  b.data.insert(b.data.end(), records.data.begin(), records.data.end());
  return b.data;
}

// A placeable WMF whose bounding box is `units_w` x `units_h` at `inch` units per inch:
// a red rectangle over its left half, a blue square of a fifth of its height in the
// bottom-right corner, nothing painted between them.
inline std::vector<uint8_t> placeable_wmf(int units_w, int units_h, int inch) {
  Bytes records;
  records.u32(5).u16(0x020B).u16(0).u16(0);                  // SetWindowOrg
  records.u32(5).u16(0x020C).u16(units_h).u16(units_w);      // SetWindowExt
  records.u32(7).u16(0x02FC).u16(0).u32(0x000000FF).u16(0);  // CreateBrushIndirect, red
  records.u32(4).u16(0x012D).u16(0);                         // SelectObject
  records.u32(7).u16(0x041B).u16(units_h).u16(units_w / 2).u16(0).u16(0);  // Rectangle
  records.u32(7).u16(0x02FC).u16(0).u32(0x00FF0000).u16(0);                // blue brush
  records.u32(4).u16(0x012D).u16(1);
  records.u32(7).u16(0x041B).u16(units_h).u16(units_w);
  records.u16(units_h - units_h / 5).u16(units_w - units_h / 5);
  records.u32(3).u16(0);  // EOF
  return placeable_file(records, units_w, units_h, inch, 2, 7);
}

// A placeable WMF of units_w x units_h at 96 per inch that writes `text` in a bold font
// of `face`, 3/4 of its height.
inline std::vector<uint8_t> text_wmf(int units_w, int units_h, const std::string& face,
                                     const std::string& text) {
  Bytes records;
  std::string name = face + '\0';
  if (name.size() % 2) name += '\0';
  records.u32(static_cast<uint32_t>(3 + 9 + name.size() / 2)).u16(0x02FB);  // CreateFontIndirect
  records.u16(-units_h * 3 / 4).u16(0).u16(0).u16(0).u16(700);
  records.u16(0).u16(0).u16(0).u16(0).chars(name);
  records.u32(4).u16(0x012D).u16(0);  // SelectObject
  std::string padded = text;
  if (padded.size() % 2) padded += '\0';
  records.u32(static_cast<uint32_t>(3 + 1 + padded.size() / 2 + 2)).u16(0x0521);  // TextOut
  records.u16(static_cast<int>(text.size())).chars(padded).u16(0).u16(0);
  records.u32(3).u16(0);  // EOF
  return placeable_file(records, units_w, units_h, 96, 1, 20);
}

// Every channel of `got` within `tolerance` of `want`'s (for lossy pictures).
inline bool close_to(Pixel got, Pixel want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                 static_cast<int>((want >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

// Loads the picture file at `path`, which holds `data`, with `loader` into `out`, and
// the same bytes from memory with `from_bytes`: both must succeed or fail alike and
// give the same pixels.
template <class Loader, class FromBytes>
bool load_file_and_bytes(Loader& loader, FromBytes from_bytes, const std::string& path,
                         const std::vector<uint8_t>& data, Surface& out) {
  Surface from_memory = out;
  const bool memory_ok = from_bytes(data, from_memory);
  const bool file_ok = loader.load(path, out);
  EXPECT_EQ(memory_ok, file_ok);
  if (file_ok && memory_ok) {
    EXPECT_EQ(from_memory.width(), out.width());
    EXPECT_TRUE(std::equal(out.pixels().begin(), out.pixels().end(), from_memory.pixels().begin()));
  }
  return file_ok;
}

}  // namespace tolvi::testing
