// Draws the settings dialog's pictures into a folder (normally assets/):
// the marble texture, the three button state pictures, the icon and the two
// pointers. Run as: make-dialog-assets <folder>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "colour_mix.h"

namespace {

using tolvi::tools::kPi;
using tolvi::tools::mix;
using tolvi::tools::Rgb;

constexpr int kTextureWidth = 540;
constexpr int kTextureHeight = 21;
constexpr int kStateWidth = 95;
constexpr int kStateHeight = 20;
constexpr int kIconSize = 32;
constexpr int kPointerSize = 32;

// Marble that repeats exactly every kTextureWidth columns and kTextureHeight rows.
Rgb marble(int x, int y) {
  // u and v each make one full turn over the texture's width and height. The sines below use only
  // whole multiples of them, which is what makes the edges meet; a factor such as 2.5 would leave
  // a seam.
  const double u = 2 * kPi * x / kTextureWidth;
  const double v = 2 * kPi * y / kTextureHeight;
  const double turbulence = 0.9 * std::sin(7 * u + v + 0.3) + 0.5 * std::sin(17 * u - v + 1.7) +
                            0.25 * std::sin(29 * u + v + 2.9);
  // Zero where the sine crosses zero, which is the middle of a dark vein; the turbulence bends
  // that line.
  const double vein = std::fabs(std::sin(3 * u + v + 2.2 * turbulence));
  const double cloud = 0.5 + 0.5 * std::sin(5 * u - v + 1.3 * turbulence);
  const Rgb stone{226, 221, 211};
  const Rgb shade{205, 200, 192};
  const Rgb dark{162, 156, 150};
  Rgb c = mix(stone, shade, cloud);
  // The high power keeps veins thin: a vein value of 0 gives 1, 0.1 gives about 0.23, and 0.5
  // gives almost nothing.
  const double line = std::pow(1.0 - vein, 14.0);
  return mix(c, dark, 0.6 * line);
}

// A 24-bit bottom-up BMP.
bool write_bmp24(const std::string& path, int w, int h, Rgb (*pixel)(int, int)) {
  // BMP rows are padded to a multiple of 4 bytes: 540 pixels take 1620 bytes and need no padding,
  // while 541 would take 1623 and be padded to 1624.
  const int row_bytes = (w * 3 + 3) & ~3;
  const uint32_t image = static_cast<uint32_t>(row_bytes * h);
  std::string out;
  // Both helpers write the low byte first, as BMP fields require.
  auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out += "BM";
  // Pixel data starts at byte 54, after the 14-byte file header and the 40-byte info header. For
  // the marble the file size is 54 + 1620 * 21 = 34074.
  u32(54 + image), u32(0), u32(54);
  u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(24);
  u32(0), u32(image), u32(3780), u32(3780), u32(0), u32(0);
  // A positive height in the header means the bottom row is stored first.
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      // Channels are stored blue, green, red. They must lie within 0 to 255, or the cast to char
      // would wrap.
      row += char(std::lround(c.b)), row += char(std::lround(c.g)), row += char(std::lround(c.r));
    }
    row.resize(static_cast<size_t>(row_bytes), '\0');
    out += row;
  }
  std::ofstream file(path, std::ios::binary);
  file << out;
  return static_cast<bool>(file);
}

void set_rgb(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r / 255, c.g / 255, c.b / 255, alpha);
}

// Only builds the path; the caller fills or strokes it. Cairo joins each arc to the end of the one
// before with a straight line, which draws the sides. The new sub-path keeps a line from being
// drawn from an earlier current point.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Ends the drawing and writes the surface as a PNG; both are released.
bool save_png(cairo_t* cr, cairo_surface_t* s, const std::string& path) {
  // The surface holds its own reference, so it outlives the context and can still be written.
  // Callers must use neither afterwards.
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Channels run from 0 to 255 and are scaled to cairo's 0 to 1 when drawn.
struct ButtonLook {
  Rgb top, bottom, border, gloss;
};

// A button face: rounded, a vertical gradient, a glossy upper half and a thin border.
bool write_state(const std::string& path, const ButtonLook& look) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStateWidth, kStateHeight);
  cairo_t* cr = cairo_create(s);
  // The half-pixel inset puts the 1-pixel border exactly on the outer pixels: a line centred at
  // 0.5 covers 0 to 1. Outside the rounded corners the new surface stays transparent.
  rounded_rect(cr, 0.5, 0.5, kStateWidth - 1, kStateHeight - 1, 3);
  cairo_pattern_t* face = cairo_pattern_create_linear(0, 0, 0, kStateHeight);
  cairo_pattern_add_color_stop_rgb(face, 0, look.top.r / 255, look.top.g / 255, look.top.b / 255);
  cairo_pattern_add_color_stop_rgb(face, 1, look.bottom.r / 255, look.bottom.g / 255,
                                   look.bottom.b / 255);
  cairo_set_source(cr, face);
  // Keeps the path so that the border follows the same outline.
  cairo_fill_preserve(cr);
  set_rgb(cr, look.border);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The gloss spans y from 1.5 to 10, the middle of the 20-pixel face, and is laid over it at 45
  // percent.
  rounded_rect(cr, 2, 1.5, kStateWidth - 4, kStateHeight / 2.0 - 1.5, 2);
  set_rgb(cr, look.gloss, 0.45);
  cairo_fill(cr);
  cairo_pattern_destroy(face);
  return save_png(cr, s, path);
}

// A framed picture of blue waves under a yellow sun.
bool write_icon(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
  cairo_t* cr = cairo_create(s);
  rounded_rect(cr, 1.5, 1.5, 29, 29, 4);
  set_rgb(cr, {250, 246, 236});
  cairo_fill_preserve(cr);
  set_rgb(cr, {90, 70, 50});
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_rectangle(cr, 5, 5, 22, 22);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 5, 0, 27);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.78, 1.0);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.05, 0.25, 0.65);
  cairo_set_source(cr, sky);
  cairo_fill(cr);
  cairo_arc(cr, 21, 11, 3.5, 0, 2 * kPi);
  set_rgb(cr, {255, 214, 40});
  cairo_fill(cr);
  // Clips to the picture area, x and y from 5 to 27. The waves run from x = 4 to 28, so their line
  // ends are cut off and do not show inside the frame.
  cairo_rectangle(cr, 5, 5, 22, 22);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1.6);
  // Baselines fall at 16, 20.5 and 25 with opacity 0.9, 0.7 and 0.5; adding the band number to the
  // sine's phase keeps the waves from lining up.
  for (int band = 0; band < 3; ++band) {
    const double base = 16 + 4.5 * band;
    cairo_move_to(cr, 4, base);
    for (double x = 4; x <= 28; x += 0.5)
      cairo_line_to(cr, x, base + 1.6 * std::sin(x * 0.6 + band));
    set_rgb(cr, {255, 255, 255}, 0.9 - 0.2 * band);
    cairo_stroke(cr);
  }
  cairo_pattern_destroy(sky);
  return save_png(cr, s, path);
}

// A pointing hand whose fingertip is at (tip_x, tip_y).
void hand_path(cairo_t* cr, double tip_x, double tip_y) {
  // The outline below has its fingertip near (12, 1), so this moves it to the requested point. The
  // shift stays in force for the caller, whose gradient and cuff are therefore placed in the
  // hand's own coordinates.
  cairo_translate(cr, tip_x - 12, tip_y - 1);
  cairo_move_to(cr, 10, 3);
  cairo_curve_to(cr, 10, 0.5, 14, 0.5, 14, 3);
  cairo_line_to(cr, 14, 11);
  cairo_curve_to(cr, 14, 9.5, 17.5, 9.5, 17.5, 11.5);
  cairo_curve_to(cr, 17.5, 10, 21, 10, 21, 12.5);
  cairo_curve_to(cr, 21, 11, 24.5, 11, 24.5, 13.5);
  cairo_line_to(cr, 24.5, 19);
  cairo_curve_to(cr, 24.5, 22, 22, 24, 21, 26);
  cairo_line_to(cr, 11, 26);
  cairo_curve_to(cr, 9, 23, 5, 19, 4, 16);
  cairo_curve_to(cr, 3, 14, 5.5, 12.5, 7, 14);
  cairo_line_to(cr, 10, 17);
  cairo_close_path(cr);
}

bool write_pointer(const std::string& path, double tip_x, double tip_y, bool monochrome) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPointerSize, kPointerSize);
  cairo_t* cr = cairo_create(s);
  // Without smoothing, each pixel is either fully painted or untouched, which leaves only white,
  // black and transparent.
  if (monochrome) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  hand_path(cr, tip_x, tip_y);
  if (monochrome) {
    cairo_set_source_rgb(cr, 1, 1, 1);
  } else {
    cairo_pattern_t* skin = cairo_pattern_create_linear(4, 0, 25, 0);
    cairo_pattern_add_color_stop_rgb(skin, 0, 1.0, 0.95, 0.82);
    cairo_pattern_add_color_stop_rgb(skin, 1, 0.93, 0.78, 0.55);
    cairo_set_source(cr, skin);
    // The context keeps its own reference to the pattern, so it can be released before the fill.
    cairo_pattern_destroy(skin);
  }
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  if (!monochrome) {
    // Cuff.
    cairo_rectangle(cr, 10.5, 26.5, 11, 4);
    cairo_set_source_rgb(cr, 0.2, 0.35, 0.75);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
  }
  return save_png(cr, s, path);
}

}  // namespace

// Returns 2 for wrong arguments, 1 when some picture could not be written and 0 otherwise. The
// folder must already exist, as nothing here creates it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-dialog-assets <folder>\n", stderr);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = write_bmp24(dir + "dialog_texture.bmp", kTextureWidth, kTextureHeight, marble);
  // The &= does not short-circuit, so the remaining pictures are still attempted after one fails.
  ok &= write_state(dir + "dialog_off.png",
                    {{246, 246, 248}, {198, 202, 212}, {104, 110, 126}, {255, 255, 255}});
  ok &= write_state(dir + "dialog_on_y.png",
                    {{255, 246, 170}, {240, 196, 52}, {150, 108, 20}, {255, 255, 230}});
  ok &= write_state(dir + "dialog_on_b.png",
                    {{120, 160, 232}, {176, 206, 255}, {36, 64, 140}, {220, 232, 255}});
  ok &= write_icon(dir + "dialog_icon.png");
  ok &= write_pointer(dir + "dialog_pointer.png", 12, 1, false);
  // This tip lies at y = 10, so the hand is drawn 9 pixels lower than in the picture above.
  ok &= write_pointer(dir + "link_pointer.png", 12, 10, true);
  if (!ok) std::fputs("make-dialog-assets: could not write every picture\n", stderr);
  return ok ? 0 : 1;
}
