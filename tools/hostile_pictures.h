// Pictures made to hurt a decoder, for the soak runs and the hostile-files tests:
// metafiles whose records lie about their sizes and counts or draw without end,
// and JPEGs that are huge or made of thousands of scans. Each is a file a saver
// may meet in a folder of downloads; none may take the saver down or freeze it.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/picture_bytes.h"

namespace tolvi::hostile {

using tolvi::testing::Bytes;

// A placeable WMF of `units` x `units` at 96 units per inch around `records`
// (records end with the EOF record only when the caller puts it there). The
// header's record count and largest record are what the caller says.
inline std::vector<uint8_t> metafile(int units, const Bytes& records, uint16_t objects = 1,
                                     uint32_t largest = 16) {
  return tolvi::testing::placeable_file(records, units, units, 96, objects, largest);
}

inline void window_records(Bytes& r, int units) {
  r.u32(5).u16(0x020B).u16(0).u16(0);          // SetWindowOrg
  r.u32(5).u16(0x020C).u16(units).u16(units);  // SetWindowExt
}

// A short metafile whose header claims 65535 objects and a huge largest record,
// and whose one record claims a size far past the end of the file.
inline std::vector<uint8_t> lying_counts() {
  Bytes r;
  window_records(r, 1000);
  r.u32(0x7FFFFFFF).u16(0x0325).u16(0x7FFF).u16(0).u16(0).u16(1000).u16(1000);  // Polyline
  r.u32(0xFFFFFFFF).u16(0x041B).u16(10).u16(10).u16(0).u16(0);                  // Rectangle
  r.u32(3).u16(0);
  return metafile(1000, r, 0xFFFF, 0xFFFFFFFF);
}

// A polyline record of 65535 points of which the file holds a handful.
inline std::vector<uint8_t> truncated_polyline() {
  Bytes r;
  window_records(r, 1000);
  r.u32(4 + 2 * 65535).u16(0x0325).u16(0xFFFF);
  for (int i = 0; i < 8; ++i) r.u16(i * 100).u16(1000 - i * 100);
  return metafile(1000, r, 1, 4 + 2 * 65535);
}

// A polypolygon whose polygon counts add up to far more points than follow.
inline std::vector<uint8_t> lying_polypolygon() {
  Bytes r;
  window_records(r, 1000);
  r.u32(3 + 1 + 4 + 8).u16(0x0538).u16(4);
  for (int i = 0; i < 4; ++i) r.u16(0x7FFF);
  for (int i = 0; i < 4; ++i) r.u16(i * 200).u16(i * 100);
  r.u32(3).u16(0);
  return metafile(1000, r, 1, 0x7FFF);
}

// 200,000 rectangles over a 10000 x 10000 picture: honest, and endless to draw.
inline std::vector<uint8_t> endless_rectangles() {
  constexpr int kUnits = 10000;
  Bytes r;
  window_records(r, kUnits);
  r.u32(7).u16(0x02FC).u16(0).u32(0x0000FF00).u16(0);  // CreateBrushIndirect
  r.u32(4).u16(0x012D).u16(0);                         // SelectObject
  for (int i = 0; i < 200'000; ++i)
    r.u32(7).u16(0x041B).u16(kUnits - i % 7).u16(kUnits - i % 5).u16(i % 3).u16(i % 11);
  r.u32(3).u16(0);
  return metafile(kUnits, r);
}

// A grey JPEG of `width` x `height` (progressive when asked), its bytes.
inline std::vector<uint8_t> grey_jpeg(int width, int height, bool progressive) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width), 128);
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// A progressive JPEG whose last scan comes again and again, `scans` scans in all:
// each one short, each one a pass over the whole picture.
inline std::vector<uint8_t> many_scans(int side, int scans) {
  std::vector<uint8_t> jpeg = grey_jpeg(side, side, true);
  std::size_t last_scan = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last_scan = i;
  const std::size_t end = jpeg.size() - 2;  // before the end marker
  if (last_scan == 0) return jpeg;
  const std::vector<uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(last_scan),
                                  jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
  for (int i = 0; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// The hostile pictures, by file name.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> hostile_pictures() {
  return {
      {"x-lying-counts.wmf", lying_counts()},
      {"x-polyline.wmf", truncated_polyline()},
      {"x-polypolygon.wmf", lying_polypolygon()},
      {"x-rectangles.wmf", endless_rectangles()},
      {"x-huge-progressive.jpg", grey_jpeg(10000, 10000, true)},
      {"x-many-scans.jpg", many_scans(2048, 5000)},
  };
}

}  // namespace tolvi::hostile
