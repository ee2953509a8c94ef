// What the loaders that decode each picture in a decoder process of their own share,
// whatever the system: the three loads are one decode of the file, asked for the fit
// and the part it wants, waiting with the wait and give-up functions it was given. A
// back end opens the file and starts the decoder (start_decode).
//
// A part load can also be started ahead (start_part): its decoder runs while the
// caller goes on, and take_part waits only for what is left of it. Only one decode is
// started ahead at a time, and only its decoder runs meanwhile; the back end knows
// the file it read, so a file changed or gone since is loaded afresh (or found gone)
// as a load made then would find it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/picture_loader.h"

namespace tolvi {

// The wall time a decoder gets before it is killed, from its start.
constexpr int kDecodeSeconds = 15;

// What a decoder process is asked, besides the picture.
struct DecodeAsk {
  std::optional<Size> box;          // fit into it (fit_picture); the own size when none
  std::optional<PictureView> view;  // then cut to held_part; the whole when none
  std::function<void()> wait;       // called every few milliseconds while it runs
  std::function<bool()> give_up;    // asked as often: true kills it (a failed decode)
  int64_t time_limit_ms = int64_t{kDecodeSeconds} * 1000;  // then it is killed
};

// A decode running in a decoder process. Letting it go ends the decoder at once if it
// still runs.
class RunningDecode {
 public:
  virtual ~RunningDecode() = default;
  // Waits for the decoder's end as `ask` says (its wait and give-up; the time limit
  // counts from the start) and takes what it handed back: `out` receives the pixels,
  // `own` the picture's own size, `part` (when given) which part of the fitted
  // picture `out` holds. False, with all unchanged, when the decode failed.
  virtual bool finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part) = 0;
  // True while the file at the path decoded is still the one the decoder was given
  // (the same file, neither written nor replaced since).
  virtual bool same_file() const = 0;
  // Without waiting: once the decoder has ended, takes at most about `bytes` more of
  // what it handed back, so that finish has less left to do. This one does nothing.
  virtual void advance(std::size_t bytes) { (void)bytes; }
  // The part of the picture it gives, once its hand-back is being taken in.
  virtual std::optional<PicturePart> part() const { return std::nullopt; }
};

class ProcessLoader : public PictureLoader {
 public:
  explicit ProcessLoader(std::function<void()> wait = {}) : wait_(std::move(wait)) {}

  bool load(const std::string& path, Surface& out) override;
  bool load_fitted(const std::string& path, Size box, Surface& out, Size& own) override;
  // The decoder fits and cuts: only the part comes back.
  bool load_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                 Surface& out, PicturePart& part) override;
  void start_part(const std::string& path, std::optional<Size> box,
                  const PictureView& view) override;
  bool take_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                 Surface& out, PicturePart& part) override;
  void drop_ahead() override { ahead_ = {}; }
  void advance_ahead(std::size_t bytes) override {
    if (ahead_.decode) ahead_.decode->advance(bytes);
  }
  std::optional<PicturePart> ahead_part() const override {
    return ahead_.decode ? ahead_.decode->part() : std::nullopt;
  }
  void set_wait(std::function<void()> wait) override { wait_ = std::move(wait); }
  void set_give_up(std::function<bool()> give_up) override { give_up_ = std::move(give_up); }
  // The wall time a decoder gets (tests shorten it).
  void set_time_limit_ms(int64_t ms) { time_limit_ms_ = ms; }

 protected:
  // Opens the picture at `path` and starts its decode in a decoder process as `ask`
  // says (its box and view). Nothing when the file cannot be opened or the decoder
  // cannot be started (a failed decode).
  virtual std::unique_ptr<RunningDecode> start_decode(const std::string& path,
                                                      const DecodeAsk& ask) = 0;

 private:
  DecodeAsk ask(std::optional<Size> box, std::optional<PictureView> view) const;
  bool decode(const std::string& path, std::optional<Size> box, std::optional<PictureView> view,
              Surface& out, Size& own, PicturePart* part);

  // The part load started ahead, and what it was asked.
  struct Ahead {
    std::unique_ptr<RunningDecode> decode;
    std::string path;
    std::optional<Size> box;
    PictureView view;
  };
  Ahead ahead_;
  std::function<void()> wait_;
  std::function<bool()> give_up_;
  int64_t time_limit_ms_ = int64_t{kDecodeSeconds} * 1000;
};

}  // namespace tolvi
