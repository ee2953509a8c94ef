#include "backends/gtk/isolated_loader.h"

#include <unistd.h>

#include "backends/posix/picture_file.h"

namespace tolvi::gtk {

bool IsolatedLoader::decode_file(const std::string& path, const DecodeAsk& ask, Surface& out,
                                 Size& own, PicturePart* part) {
  const int fd = open_picture_file(path);
  if (fd < 0) return false;
  DecodeJob job(ask);
  job.decoder = decoder_.c_str();
  job.picture_fd = fd;
  const bool decoded = decode_in_process(job, out, own, part);
  close(fd);
  return decoded;
}

}  // namespace tolvi::gtk
