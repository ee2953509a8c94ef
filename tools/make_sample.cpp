// Draws the preview's sample picture, a sunset over the sea whose sun and sky
// are broken into horizontal wavy bands, and writes it as a JPEG.
//
//   make-sample [output.jpg]     (default assets/sample.jpg)
//
// The JPEG quality is chosen so that the file comes closest to kTargetBytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "colour_mix.h"
#include "platform/surface.h"

namespace {

using tolvi::Pixel;
using tolvi::Surface;
using tolvi::tools::kPi;
using tolvi::tools::mix;
using tolvi::tools::Rgb;

// Computes each pixel of the picture from formulas alone, with no input image and no random
// numbers. The drawing loop picks a sky or sea colour by row, working in floating point and
// rounding once per channel at the end. The result is copied into a GdkPixbuf, which is then
// encoded in memory at one JPEG quality after another. Only the bytes nearest the target size
// reach the disk.
constexpr int kWidth = 197;
constexpr int kHeight = 144;
constexpr int kTargetBytes = 4146;
constexpr int kHorizon = 92;
constexpr double kSunX = 98.0;
constexpr double kSunY = 80.0;
constexpr double kSunRadius = 25.0;
constexpr int kBandRows = 6;
constexpr double kBandAmplitude = 7.0;
constexpr double kBandStep = 0.95;

Pixel to_pixel(Rgb c) {
  auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return tolvi::rgb(channel(c.r), channel(c.g), channel(c.b));
}

// The sky from the top down to the horizon: indigo, crimson, orange, gold.
Rgb sky_colour(double y) {
  constexpr Rgb kStops[] = {{34, 22, 78}, {150, 46, 92}, {236, 104, 52}, {255, 196, 96}};
  // Three segments lie between the four stops, so t runs from 0 to 3. Row 46 gives 1.5, halfway
  // from the second stop to the third. The cap of 2 on i keeps i + 1 inside the table when t
  // reaches 3.
  const double t = std::clamp(y / kHorizon, 0.0, 1.0) * 3.0;
  const int i = std::min(2, static_cast<int>(t));
  return mix(kStops[i], kStops[i + 1], t - i);
}

// Sky and sun before the bands are displaced.
Rgb upper_scene(double x, double y) {
  const double d = std::hypot(x - kSunX, y - kSunY);
  const Rgb sky = sky_colour(y);
  if (d <= kSunRadius) return mix({255, 250, 205}, {255, 214, 120}, d / kSunRadius);
  // The glow is 1 at the sun's rim and falls by a factor of e every 22 pixels, so its weight in
  // the mix drops from 0.65 to about 0.24.
  const double glow = std::exp(-(d - kSunRadius) / 22.0);
  const Rgb lit = mix(sky, {255, 190, 110}, 0.65 * glow);
  // Thin clouds drifting across the sky, dark against the glow.
  const double cloud = std::sin(x * 0.045 + y * 0.31) * std::sin(y * 0.52);
  // The product of sines peaks at 1, so the cloud colour's weight starts at 0 on the threshold and
  // stays below about 0.72, leaving soft edges.
  return cloud > 0.55 ? mix(lit, {70, 30, 80}, (cloud - 0.55) * 1.6) : lit;
}

// The sea below the horizon, with the sun's broken reflection on it.
Rgb sea(int x, int y) {
  const double depth = static_cast<double>(y - kHorizon) / (kHeight - kHorizon);
  Rgb water = mix({58, 44, 92}, {14, 22, 58}, depth);
  // The half-width shrinks from about 26 at the horizon to 12 at the bottom, give or take 4, so it
  // stays positive for the division below.
  const double half = 26.0 * (1.0 - 0.55 * depth) + 4.0 * std::sin(y * 1.7);
  const double from_centre = std::abs(x - kSunX - 3.0 * std::sin(y * 0.8));
  // Every third row stays plain water, which cuts the reflection into stripes.
  if (y % 3 != 2 && from_centre < half) {
    water = mix(water, {255, 180, 90}, (1.0 - from_centre / half) * (1.0 - 0.6 * depth));
  }
  return water;
}

Surface draw_sample() {
  Surface picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const int band = y / kBandRows;
    const double shift =
        kBandAmplitude * std::sin(band * kBandStep + kPi / 3) + 1.5 * std::sin(y * 0.9);
    const double shade = band % 2 == 0 ? 1.0 : 0.93;
    for (int x = 0; x < kWidth; ++x) {
      // The scene is a formula, so a shifted x outside the picture still has a colour and the
      // bands need no edge handling.
      Rgb c = y < kHorizon ? upper_scene(x - shift, y) : sea(x, y);
      if (y < kHorizon) c = {c.r * shade, c.g * shade, c.b * shade};
      picture.set(x, y, to_pixel(c));
    }
  }
  return picture;
}

GdkPixbuf* to_pixbuf(const Surface& picture) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Pixel p = picture.at(x, y);
      // Rows are stepped by the stride because GdkPixbuf may pad them beyond 197 * 3 = 591 bytes.
      guchar* out = pixels + y * stride + x * 3;
      out[0] = (p >> 16) & 0xFF;
      out[1] = (p >> 8) & 0xFF;
      out[2] = p & 0xFF;
    }
  }
  return pixbuf;
}

std::string encode(GdkPixbuf* pixbuf, int quality) {
  gchar* buffer = nullptr;
  gsize size = 0;
  const std::string q = std::to_string(quality);
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", q.c_str(),
                                 nullptr)) {
    return {};
  }
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const char* output = argc > 1 ? argv[1] : "assets/sample.jpg";
  GdkPixbuf* pixbuf = to_pixbuf(draw_sample());
  std::string best;
  int best_quality = 0;
  for (int quality = 5; quality <= 95; ++quality) {
    std::string bytes = encode(pixbuf, quality);
    const auto distance = [](const std::string& b) {
      return std::abs(int(b.size()) - kTargetBytes);
    };
    // The strict comparison keeps the lowest quality on a tie, and an empty result, meaning a
    // failed encoding, is passed over.
    if (!bytes.empty() && (best.empty() || distance(bytes) < distance(best))) {
      best = std::move(bytes);
      best_quality = quality;
    }
  }
  g_object_unref(pixbuf);
  FILE* file = std::fopen(output, "wb");
  if (best.empty() || file == nullptr) {
    std::fprintf(stderr, "make-sample: cannot write %s\n", output);
    return 1;
  }
  std::fwrite(best.data(), 1, best.size(), file);
  std::fclose(file);
  std::printf("%s: %dx%d, quality %d, %zu bytes\n", output, kWidth, kHeight, best_quality,
              best.size());
  return 0;
}
