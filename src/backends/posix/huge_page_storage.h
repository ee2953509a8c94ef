// Pixel storage on huge pages for screen-sized images, so that column-wise copies
// do not run out of address translations; smaller images come from the heap.
#pragma once

#include "platform/pixel_storage.h"

namespace tolvi {

PixelStorage& huge_page_storage();

}  // namespace tolvi
