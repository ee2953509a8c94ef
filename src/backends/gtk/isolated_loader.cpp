#include "backends/gtk/isolated_loader.h"

#include <unistd.h>

#include "backends/posix/picture_file.h"
#include "platform/picture_decode.h"

namespace tolvi::gtk {

namespace {

// A decoder at work on the file at `path`, as it was when it was opened.
using FileDecode = PictureDecode<DecoderRun, FileState, file_state>;

}  // namespace

std::unique_ptr<RunningDecode> IsolatedLoader::start_decode(const std::string& path,
                                                            const DecodeAsk& ask) {
  const int fd = open_picture_file(path);
  if (fd < 0) return nullptr;
  const std::optional<FileState> state = file_state(fd);
  DecodeJob job(ask);
  job.decoder = decoder_.c_str();
  job.picture_fd = fd;
  // The decoder has its own descriptor of the file: ours is closed at once.
  std::unique_ptr<FileDecode> decode;
  if (state) decode = std::make_unique<FileDecode>(job, path, *state);
  close(fd);
  if (!decode || !decode->started()) return nullptr;
  return decode;
}

}  // namespace tolvi::gtk
