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
#include "platform/process_loader.h"

namespace tolvi::gtk {

class IsolatedLoader final : public ProcessLoader {
 public:
  explicit IsolatedLoader(std::function<void()> wait = {}, std::string decoder = kThisProgram)
      : ProcessLoader(std::move(wait)), decoder_(std::move(decoder)) {}

 protected:
  std::unique_ptr<RunningDecode> start_decode(const std::string& path,
                                              const DecodeAsk& ask) override;

 private:
  std::string decoder_;
};

}  // namespace tolvi::gtk
