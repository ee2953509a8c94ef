/*
 * Decodes an embedded picture through a GdkPixbufLoader and turns it into a surface or a cursor.
 * asset_pixbuf gives its caller a reference to release; the other functions release it themselves
 * once they have converted the picture.
 */
#include "backends/gtk/dialog_assets.h"

#include <gdk/gdk.h>

#include "backends/gtk/pixbuf_surface.h"
#include "platform/assets.h"

namespace tolvi::gtk {

GdkPixbuf* asset_pixbuf(const char* name) {
  const std::span<const unsigned char> bytes = asset(name);
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader, so without a reference of its own it would go with the
    // loader below.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // GdkPixbufLoader warns when it is finalized unclosed; closing it a second time does nothing.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

Surface asset_surface(const char* name) {
  GdkPixbuf* pixbuf = asset_pixbuf(name);
  if (!pixbuf) return {};
  Surface out = surface_from_pixbuf_rgb(pixbuf);
  g_object_unref(pixbuf);
  return out;
}

Surface asset_surface_with_alpha(const char* name) {
  GdkPixbuf* pixbuf = asset_pixbuf(name);
  if (!pixbuf) return {};
  Surface out = surface_with_alpha_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return out;
}

GdkCursor* asset_cursor(const char* name, int hot_x, int hot_y) {
  GdkPixbuf* pixbuf = asset_pixbuf(name);
  if (!pixbuf) return nullptr;
  GdkCursor* cursor = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pixbuf, hot_x, hot_y);
  g_object_unref(pixbuf);
  return cursor;
}

}  // namespace tolvi::gtk
