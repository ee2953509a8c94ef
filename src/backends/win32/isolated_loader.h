// The picture loader for pictures from outside (the saver's folder, the dialog's
// thumbnail) on Windows: each load decodes in a decoder process of its own
// (decoder_process.h), so no picture can take the program down, and a fitted load
// hands back only the fit.
//
// - Only a disk file of at most kMaxPictureFileBytes is opened; anything else fails
//   at once, without reading or waiting.
// - A decoder that crashes, runs past its memory, CPU or wall-time limit, or hands
//   back something else than was asked, is a failed load; so is a picture this
//   process has no room for.
// - While it waits, the loader calls the wait function it was given (the saver
//   dispatches its messages there, so input still ends it); without one it blocks.
//   A load the give-up function calls off (the dialog's thumbnail when another is
//   wanted) ends its decoder and fails.
// - A part load hands back only the part of the picture the view can show.
#pragma once

#include <string>

#include "backends/win32/decoder_process.h"
#include "platform/process_loader.h"

namespace tolvi::win32 {

class IsolatedLoader final : public ProcessLoader {
 public:
  // `decoder`: the program to start as the decoder; empty for this program.
  explicit IsolatedLoader(std::wstring decoder = {}) : decoder_(std::move(decoder)) {}

 protected:
  std::unique_ptr<RunningDecode> start_decode(const std::string& path,
                                              const DecodeAsk& ask) override;

 private:
  std::wstring decoder_;
};

// The decoder mode of tolvi.scr (the arguments is_decoder_command accepts).
int run_picture_decoder(const std::wstring& arguments);

}  // namespace tolvi::win32
