// Decoding a picture in a short-lived process of its own on Windows: whatever the
// system's decoder does with a hostile file (crash, endless loop, runaway memory)
// ends with that process, and the caller sees a failed load.
//
// The decoder is this program started again under a hidden switch. It runs in a job
// object that caps its memory, its CPU time and its processes and kills it when the
// job's handle closes (so it never outlives the caller), with a restricted
// low-integrity token where the system grants one, and with no error box of any
// kind: a crash ends it at once (decoder_guard.h). The caller opens the picture and
// hands the open file over; the decoder hands the pixels back in a shared file
// mapping (platform/picture_handback.h), already fitted to a box when one is asked,
// and the caller checks the header and the size before it takes a pixel. The
// caller waits kDecodeSeconds of wall time, calling the job's wait function every
// few milliseconds, and then kills it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/picture_fit.h"
#include "platform/picture_view.h"
#include "platform/process_loader.h"
#include "platform/surface.h"

namespace tolvi::win32 {

// What a decoder process is asked: the ask, the program and the open picture.
struct DecodeJob : DecodeAsk {
  DecodeJob() = default;
  explicit DecodeJob(const DecodeAsk& ask) : DecodeAsk(ask) {}
  std::wstring decoder;      // the program to start; empty: this program
  HANDLE picture = nullptr;  // the open picture file; stays open
};

// A decoder process started for a job: it runs while the caller goes on, until the
// caller finishes it or lets it go (which ends it at once).
class DecoderRun {
 public:
  // Starts the decoder (started() says whether it could be); the job's picture is
  // handed over, so the caller may close its own handle at once.
  explicit DecoderRun(const DecodeJob& job);
  ~DecoderRun();
  DecoderRun(const DecoderRun&) = delete;
  DecoderRun& operator=(const DecoderRun&) = delete;
  bool started() const { return process_ != nullptr; }
  // Waits for the decoder's end, calling the ask's wait and give-up meanwhile, ends it
  // once its time (from the start) is up, and takes the result: `out` receives the
  // pixels, `own` the picture's own size and `part` (when given) which part of the
  // fitted picture `out` holds. False, with all unchanged, when the decoder fails,
  // crashes, hits a limit, runs out of time, is given up, or hands back something
  // else than asked. Once only.
  bool finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part = nullptr);

 private:
  bool start(const DecodeJob& job);
  bool await(const DecodeAsk& ask);

  HANDLE mapping_ = nullptr;
  HANDLE job_object_ = nullptr;
  HANDLE process_ = nullptr;  // while it may run
  std::size_t capacity_ = 0;
  ULONGLONG deadline_ = 0;
  std::optional<Size> box_;
  std::optional<PictureView> view_;
};

// Decodes the job's picture into `out` in a decoder process and waits for it (DecoderRun).
bool decode_in_process(const DecodeJob& job, Surface& out, Size& own, PicturePart* part = nullptr);

// Ends every decoder started and not yet finished: the program calls it as it ends,
// so they go at once (their jobs, closed with the program, would end them too, in the
// system's own time).
void end_running_decoder();

// The decoder's side. `decode` turns the bytes of the picture into a surface at its
// own size.
using DecodeFunction = std::function<bool(const std::string& bytes, Surface& out)>;

// What the decoder is told on its command line: the inherited picture file and
// mapping, the mapping's size, the box (none: the own size) and the view (none: the
// whole picture).
struct DecoderArgs {
  HANDLE picture = nullptr;
  HANDLE mapping = nullptr;
  std::size_t capacity = 0;
  std::optional<Size> box;
  std::optional<PictureView> view;
};
std::optional<DecoderArgs> parse_decoder_args(const std::wstring& arguments);

// True when the command line's arguments (after the program's name) start the
// decoder mode.
bool is_decoder_command(const std::wstring& arguments);
// The decoder mode: guards itself, decodes, hands the pixels back. The exit status.
int decoder_main(const std::wstring& arguments, const DecodeFunction& decode);

// The full path of this program (no length limit).
std::wstring this_program_path();

}  // namespace tolvi::win32
