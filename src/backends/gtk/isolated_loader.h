// The picture loader for pictures from outside (the saver's folder, the dialog's
// thumbnail): each load decodes in a decoder process of its own (picture_process.h), so
// no picture can take the program down, and a fitted load hands back only the fit.
//
// - Only a regular file of at most kMaxPictureFileBytes is opened; anything else fails
//   at once, without reading or waiting.
// - A decoder that crashes, aborts, runs past its memory, CPU or wall-time limit, or
//   hands back something else than was asked, is a failed load.
// - While it waits, the loader calls the wait function it was given (the saver and the
//   dialog yield there, so input is still taken); without one it blocks. A give-up test,
//   when given, is asked as often and ends the load as failed.
#pragma once

#include <functional>
#include <string>

#include "backends/posix/picture_process.h"
#include "platform/picture_loader.h"

namespace tolvi::gtk {

class IsolatedLoader : public PictureLoader {
 public:
  explicit IsolatedLoader(std::function<void()> wait = {}, std::string decoder = kThisProgram)
      : wait_(std::move(wait)), decoder_(std::move(decoder)) {}

  bool load(const std::string& path, Surface& out) override;
  bool load_fitted(const std::string& path, Size box, Surface& out, Size& own) override;
  // The decoder fits and cuts: only the part comes back.
  bool load_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                 Surface& out, PicturePart& part) override;
  void set_wait(std::function<void()> wait) override { wait_ = std::move(wait); }
  void set_give_up(std::function<bool()> give_up) override { give_up_ = std::move(give_up); }

 private:
  bool decode(const std::string& path, std::optional<Size> box, std::optional<PictureView> view,
              Surface& out, Size& own, PicturePart* part);

  std::function<void()> wait_;
  std::function<bool()> give_up_;
  std::string decoder_;
};

}  // namespace tolvi::gtk
