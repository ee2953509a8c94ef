// Decoding a picture in a short-lived process of its own: whatever the decoder does with a
// hostile file (leak, crash, abort, hang, endless noise on its error output) ends with
// that process, and the caller sees a failed load.
//
// The decoder is this program started again in its decoder mode, with next to nothing of
// the environment. It runs with an address-space limit, a CPU-time limit and a limit on
// what it may write, with its standard streams on /dev/null, no core dump, and it dies
// with its parent; once it has loaded what it needs, it locks itself down
// (decoder_sandbox.h) before it reads the picture. The parent
// opens the picture (only a regular file of a bounded size, see picture_file.h) and
// hands the open file over; the decoder hands the pixels back in an anonymous shared
// memory file, already fitted to a box when the caller asks for one and cut to the part
// a view can show (picture_view.h) when it gives one, so only the pixels the caller keeps
// ever reach it. The parent waits for the decoder's own end (not for anything it may
// have started), gives it kDecodeSeconds of wall time and kills it after that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/picture_fit.h"
#include "platform/picture_handback.h"
#include "platform/picture_view.h"
#include "platform/process_loader.h"
#include "platform/surface.h"

namespace tolvi {

// The largest picture a decoder hands back.
constexpr int kMaxPictureSide = kMaxHandbackSide;
constexpr int64_t kMaxPicturePixels = kMaxHandbackPixels;

// This program, as the decoder to start.
constexpr const char* kThisProgram = "/proc/self/exe";

// What a decoder process is asked: the ask, the program and the open picture.
struct DecodeJob : DecodeAsk {
  DecodeJob() = default;
  explicit DecodeJob(const DecodeAsk& ask) : DecodeAsk(ask) {}
  const char* decoder = kThisProgram;  // the program to start in its decoder mode
  int picture_fd = -1;                 // the open picture; stays open
};

// A decoder process started for a job: it runs while the caller goes on, until the
// caller finishes it or lets it go (which kills it at once).
class DecoderRun {
 public:
  // Starts the decoder (started() says whether it could be); the job's picture is
  // handed over, so the caller may close its own descriptor at once.
  explicit DecoderRun(const DecodeJob& job);
  ~DecoderRun();
  DecoderRun(const DecoderRun&) = delete;
  DecoderRun& operator=(const DecoderRun&) = delete;
  bool started() const { return pid_ > 0; }
  // Waits for the decoder's end, calling the ask's wait and give-up meanwhile, kills it
  // once its time (from the start) is up, and takes the result: `out` receives the
  // pixels, `own` the picture's own size and `part` (when given) which part of the
  // fitted picture `out` holds. False, with all of them unchanged, when the decoder
  // fails, crashes, hits a limit, runs out of time or is given up. Once only.
  bool finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part = nullptr);
  // Without waiting: once the decoder has ended, reads at most about `bytes` more of
  // what it handed back (finish then has only the rest to read); one past its time is
  // killed.
  void advance(std::size_t bytes);
  // The part of the picture it gives, once its hand-back is being read.
  std::optional<PicturePart> part() const {
    if (stage_ != Stage::kReading && stage_ != Stage::kRead) return std::nullopt;
    return part_;
  }

 private:
  // Where the decode is: the decoder at work, its hand-back being read (pixels_ holds
  // the first of them, its room for all of them taken but not yet touched), all of it
  // read, or nothing to give.
  enum class Stage { kRunning, kReading, kRead, kFailed };
  bool await(const DecodeAsk& ask);
  // The decoder has ended and been reaped: its hand-back is checked and room made for it.
  void ended(bool ended_well);
  // Reads at most `bytes` more of the pixels; false when that fails.
  bool read_pixels(std::size_t bytes);
  void kill_decoder();

  Stage stage_ = Stage::kRunning;
  PixelVector pixels_;
  std::size_t total_ = 0;  // pixels handed back
  Size own_;
  PicturePart part_;
  pid_t pid_ = -1;  // until it is reaped
  int ended_fd_ = -1;
  int result_fd_ = -1;
  int report_fd_ = -1;
  int64_t deadline_ms_ = 0;
  std::optional<Size> box_;
  std::optional<PictureView> view_;
};

// Decodes the job's picture into `out` in a decoder process and waits for it (DecoderRun).
bool decode_in_process(const DecodeJob& job, Surface& out, Size& own, PicturePart* part = nullptr);

// The decoder's side. `decode` turns the open picture into a surface at its own size.
using DecodeFunction = std::function<bool(int fd, Surface& out)>;

// The two ends of the hand-back, as the decoder and the caller run them (the fuzz target
// drives both in one process). The decoder decodes the picture on `picture_fd` with
// `decode`, fits it into `box` when one is given, cuts it to the part `view` can show
// when one is given, and writes it to `result_fd`; the caller takes it from there,
// refusing anything that is not what was asked, and learns which part it holds.
bool decode_and_hand_back(const DecodeFunction& decode, int picture_fd, int result_fd,
                          std::optional<Size> box, std::optional<PictureView> view = std::nullopt);
bool take_result(int result_fd, std::optional<Size> box, std::optional<PictureView> view,
                 Surface& out, Size& own, PicturePart& part);

// What the decoder mode runs.
struct DecoderParts {
  DecodeFunction decode;
  // Loads what decoding needs from outside (libraries, modules), before the lock-down.
  std::function<void()> warm_up;
  // Folders whose files stay readable by name after it (fonts the decoder opens).
  std::vector<std::string> served_folders;
};

// True when the command line starts the decoder mode.
bool is_decoder_command(int argc, const char* const* argv);
// The decoder mode: limits itself, warms up, locks itself down (decoder_sandbox.h),
// decodes, hands the pixels back. The exit status.
int decoder_main(int argc, const char* const* argv, const DecoderParts& parts);

}  // namespace tolvi
