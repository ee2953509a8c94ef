// What the loaders that decode each picture in a decoder process of their own share,
// whatever the system: the three loads are one decode of the file, asked for the fit
// and the part it wants, waiting with the wait and give-up functions it was given. A
// back end opens the file and runs the decoder (decode_file).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/picture_loader.h"

namespace tolvi {

// The wall time a decoder gets before it is killed.
constexpr int kDecodeSeconds = 15;

// What a decoder process is asked, besides the picture.
struct DecodeAsk {
  std::optional<Size> box;          // fit into it (fit_picture); the own size when none
  std::optional<PictureView> view;  // then cut to held_part; the whole when none
  std::function<void()> wait;       // called every few milliseconds while it runs
  std::function<bool()> give_up;    // asked as often: true kills it (a failed decode)
  int64_t time_limit_ms = int64_t{kDecodeSeconds} * 1000;  // then it is killed
};

class ProcessLoader : public PictureLoader {
 public:
  explicit ProcessLoader(std::function<void()> wait = {}) : wait_(std::move(wait)) {}

  bool load(const std::string& path, Surface& out) override;
  bool load_fitted(const std::string& path, Size box, Surface& out, Size& own) override;
  // The decoder fits and cuts: only the part comes back.
  bool load_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                 Surface& out, PicturePart& part) override;
  void set_wait(std::function<void()> wait) override { wait_ = std::move(wait); }
  void set_give_up(std::function<bool()> give_up) override { give_up_ = std::move(give_up); }
  // The wall time a decoder gets (tests shorten it).
  void set_time_limit_ms(int64_t ms) { time_limit_ms_ = ms; }

 protected:
  // Decodes the picture at `path` in a decoder process as `ask` says: `out` receives
  // the pixels, `own` the picture's own size, `part` (when given) which part of the
  // fitted picture `out` holds. False, with all unchanged, when the file cannot be
  // opened or the decode fails.
  virtual bool decode_file(const std::string& path, const DecodeAsk& ask, Surface& out, Size& own,
                           PicturePart* part) = 0;

 private:
  bool decode(const std::string& path, std::optional<Size> box, std::optional<PictureView> view,
              Surface& out, Size& own, PicturePart* part);

  std::function<void()> wait_;
  std::function<bool()> give_up_;
  int64_t time_limit_ms_ = int64_t{kDecodeSeconds} * 1000;
};

}  // namespace tolvi
