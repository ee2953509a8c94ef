#include "backends/gtk/isolated_loader.h"

#include <unistd.h>

#include "backends/posix/picture_file.h"

namespace tolvi::gtk {

namespace {

// A decoder at work on the file at `path`, as it was when it was opened.
class PictureDecode final : public RunningDecode {
 public:
  PictureDecode(const DecodeJob& job, std::string path, FileState state)
      : run_(job), path_(std::move(path)), state_(state) {}
  bool started() const { return run_.started(); }
  bool finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part) override {
    return run_.finish(ask, out, own, part);
  }
  bool same_file() const override { return file_state(path_) == state_; }
  void advance(std::size_t bytes) override { run_.advance(bytes); }
  std::optional<PicturePart> part() const override { return run_.part(); }

 private:
  DecoderRun run_;
  std::string path_;
  FileState state_;
};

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
  std::unique_ptr<PictureDecode> decode;
  if (state) decode = std::make_unique<PictureDecode>(job, path, *state);
  close(fd);
  if (!decode || !decode->started()) return nullptr;
  return decode;
}

}  // namespace tolvi::gtk
