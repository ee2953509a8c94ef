#include "platform/process_loader.h"

namespace tolvi {

bool ProcessLoader::load(const std::string& path, Surface& out) {
  Size own;
  return decode(path, std::nullopt, std::nullopt, out, own, nullptr);
}

bool ProcessLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  return decode(path, box, std::nullopt, out, own, nullptr);
}

bool ProcessLoader::load_part(const std::string& path, std::optional<Size> box,
                              const PictureView& view, Surface& out, PicturePart& part) {
  Size own;
  return decode(path, box, view, out, own, &part);
}

bool ProcessLoader::decode(const std::string& path, std::optional<Size> box,
                           std::optional<PictureView> view, Surface& out, Size& own,
                           PicturePart* part) {
  DecodeAsk ask;
  ask.box = box;
  ask.view = view;
  ask.wait = wait_;
  ask.give_up = give_up_;
  ask.time_limit_ms = time_limit_ms_;
  return decode_file(path, ask, out, own, part);
}

}  // namespace tolvi
