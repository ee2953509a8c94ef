// Surface pixels in and out of Xlib images of any true-colour visual.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/surface.h"

namespace tolvi::x11 {

// The image stores pixels as the surface does: 32 bits, B, G, R, X, rows packed.
bool has_surface_layout(const XImage* image, const Visual* visual);

// The visual's pixel value for a surface colour.
unsigned long visual_pixel(const Visual* visual, Pixel colour);

// The image's pixels as a surface of its size.
Surface surface_from_image(XImage* image, const Visual* visual);

// Writes `frame` (of the image's size) into the image.
void copy_to_image(const Surface& frame, XImage* image, const Visual* visual);

}  // namespace tolvi::x11
