#include "backends/gtk/isolated_loader.h"

#include <unistd.h>

#include "backends/posix/picture_file.h"

namespace tolvi::gtk {

bool IsolatedLoader::load(const std::string& path, Surface& out) {
  Size own;
  return decode(path, std::nullopt, std::nullopt, out, own, nullptr);
}

bool IsolatedLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  return decode(path, box, std::nullopt, out, own, nullptr);
}

bool IsolatedLoader::load_part(const std::string& path, std::optional<Size> box,
                               const PictureView& view, Surface& out, PicturePart& part) {
  Size own;
  return decode(path, box, view, out, own, &part);
}

bool IsolatedLoader::decode(const std::string& path, std::optional<Size> box,
                            std::optional<PictureView> view, Surface& out, Size& own,
                            PicturePart* part) {
  const int fd = open_picture_file(path);
  if (fd < 0) return false;
  DecodeJob job;
  job.decoder = decoder_.c_str();
  job.picture_fd = fd;
  job.box = box;
  job.view = view;
  job.wait = wait_;
  job.give_up = give_up_;
  const bool decoded = decode_in_process(job, out, own, part);
  close(fd);
  return decoded;
}

}  // namespace tolvi::gtk
