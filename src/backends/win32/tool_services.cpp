// The contract's services for programs without a window of their own.
#include <memory>

#include "backends/win32/ole_picture_loader.h"
#include "platform/backend_contract.h"

namespace tolvi {

std::unique_ptr<PictureLoader> make_picture_loader() {
  return std::make_unique<win32::OlePictureLoader>();
}

// Surfaces live on the heap: a DIB needs no storage of its own to be shown
// (SetDIBitsToDevice reads any memory of its layout).
PixelStorage& backend_pixel_storage() {
  return heap_pixel_storage();
}

}  // namespace tolvi
