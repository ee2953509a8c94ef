// A pixbuf's colours as a surface.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/surface.h"

namespace tolvi::gtk {

// The pixbuf's pixels at its own size, any alpha dropped. The pixbuf is 8-bit RGB(A).
Surface surface_from_pixbuf_rgb(GdkPixbuf* pixbuf);

// The same with the opacity kept in each pixel's top byte (255 where the pixbuf has no alpha).
Surface surface_with_alpha_from_pixbuf(GdkPixbuf* pixbuf);

}  // namespace tolvi::gtk
