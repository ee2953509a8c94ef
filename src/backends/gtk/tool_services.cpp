// The Linux back end's services for programs without a window of their own.
#include "backends/gtk/pixbuf_loader.h"
#include "backends/posix/huge_page_storage.h"
#include "platform/backend_contract.h"

namespace tolvi {

std::unique_ptr<PictureLoader> make_picture_loader() {
  return std::make_unique<gtk::PixbufLoader>();
}

PixelStorage& backend_pixel_storage() {
  return huge_page_storage();
}

}  // namespace tolvi
