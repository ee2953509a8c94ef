#include "backends/gtk/isolated_loader.h"

#include <unistd.h>

#include "backends/posix/picture_file.h"

namespace tolvi::gtk {

bool IsolatedLoader::load(const std::string& path, Surface& out) {
  Size own;
  return decode(path, std::nullopt, out, own);
}

bool IsolatedLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  return decode(path, box, out, own);
}

bool IsolatedLoader::decode(const std::string& path, std::optional<Size> box, Surface& out,
                            Size& own) {
  const int fd = open_picture_file(path);
  if (fd < 0) return false;
  DecodeJob job;
  job.decoder = decoder_.c_str();
  job.picture_fd = fd;
  job.box = box;
  job.wait = wait_;
  const bool decoded = decode_in_process(job, out, own);
  close(fd);
  return decoded;
}

}  // namespace tolvi::gtk
