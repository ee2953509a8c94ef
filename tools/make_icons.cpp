// Writes the program's icon in the sizes of the hicolor icon theme, from the
// embedded 32 x 32 picture the settings dialog carries.
//
//   make-icons OUTPUT_FOLDER     writes OUTPUT_FOLDER/NxN/apps/tolvi.png
//
// Whole multiples of 32 repeat its pixels (the picture stays crisp); the
// smaller sizes are filtered.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "backends/gtk/dialog_assets.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kSourceSize = 32;
constexpr const char* kIconName = "tolvi.png";

bool write_size(GdkPixbuf* icon, int size, const std::filesystem::path& folder) {
  const GdkInterpType filter = size % kSourceSize == 0 ? GDK_INTERP_NEAREST : GDK_INTERP_HYPER;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, size, size, filter);
  const std::string side = std::to_string(size);
  const std::filesystem::path dir = folder / (side + "x" + side) / "apps";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  GError* failure = nullptr;
  const bool saved = scaled != nullptr &&
                     gdk_pixbuf_save(scaled, (dir / kIconName).c_str(), "png", &failure, nullptr);
  if (failure != nullptr) {
    std::fprintf(stderr, "make-icons: %s\n", failure->message);
    g_error_free(failure);
  }
  if (scaled != nullptr) g_object_unref(scaled);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make-icons OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  GdkPixbuf* icon = tolvi::gtk::asset_pixbuf(tolvi::kIconAsset);
  if (icon == nullptr || gdk_pixbuf_get_width(icon) != kSourceSize) {
    std::fputs("make-icons: the embedded icon is missing or not 32 x 32\n", stderr);
    return 1;
  }
  bool ok = true;
  for (const int size : kSizes) ok = write_size(icon, size, argv[1]) && ok;
  g_object_unref(icon);
  return ok ? 0 : 1;
}
