// Writes a folder of pictures of every kind for a long run of the saver: screen-sized
// BMP, JPEG and WMF pictures, GIFs (one on a large canvas), a 102-byte WMF that draws
// over 10000 x 10000 pixels and a GIF whose canvas is that large, files that are no
// pictures at all, and the hostile pictures of hostile_pictures.h (with --hostile-only,
// only those).
//
//   make-soak-pictures [--hostile-only] FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../tests/support/picture_bytes.h"
#include "hostile_pictures.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A screen-sized gradient with a grid, saved by gdk-pixbuf as `type`.
bool write_saved(const std::string& path, const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      const bool grid = x % 64 == 0 || y % 64 == 0;
      p[0] = grid ? 255 : static_cast<guchar>(x * 255 / kWidth);
      p[1] = grid ? 255 : static_cast<guchar>(y * 255 / kHeight);
      p[2] = static_cast<guchar>((x + y) % 256);
    }
  }
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const bool hostile_only = argc == 3 && std::string(argv[1]) == "--hostile-only";
  if (argc != 2 && !hostile_only) {
    std::fputs("usage: make-soak-pictures [--hostile-only] FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[argc - 1];
  bool ok = true;
  for (const auto& [name, bytes] : tolvi::hostile::hostile_pictures())
    ok = ok && write_file(folder + "/" + name, bytes);
  if (hostile_only) {
    if (!ok) std::fputs("make-soak-pictures: could not write the pictures\n", stderr);
    return ok ? 0 : 1;
  }
  using tolvi::testing::gif;
  using tolvi::testing::placeable_wmf;
  const std::vector<int> indexes = {0, 1, 2, 3, 3, 2, 1, 0};
  ok = ok && write_saved(folder + "/a-photo.jpg", "jpeg") &&
       write_saved(folder + "/b-screen.bmp", "bmp");
  ok = ok && write_file(folder + "/c-small.gif", gif(4, 2, indexes, 3, 3));
  ok = ok && write_file(folder + "/d-canvas.gif", gif(4, 2, indexes, -1, 1, kWidth, kHeight));
  ok = ok && write_file(folder + "/e-screen.wmf", placeable_wmf(kWidth, kHeight, 96));
  ok = ok && write_file(folder + "/f-huge.wmf", placeable_wmf(10000, 10000, 96));
  // A GIF of a few dozen bytes whose canvas is 10000 x 10000 pixels.
  ok = ok && write_file(folder + "/f-huge.gif", gif(4, 2, indexes, -1, 1, 10000, 10000));
  ok = ok && write_file(folder + "/g-broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
  ok = ok && write_file(folder + "/h-text.bmp", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
  if (!ok) std::fputs("make-soak-pictures: could not write the pictures\n", stderr);
  return ok ? 0 : 1;
}
