// A decoder process at work on a picture file, as a RunningDecode, for the back
// ends whose isolated loaders start one. `Run` is the back end's decoder run, made
// from its decode job, with started() and finish(); where it can take its
// hand-back in steps it also has advance() and part(), which are passed on (else
// RunningDecode's own, which do nothing, stand). `State` is what `state_of` finds
// of the file at a path: the file is the same while that stays equal.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/process_loader.h"

namespace tolvi {

template <typename Run, typename State, std::optional<State> (*state_of)(const std::string&)>
class PictureDecode final : public RunningDecode {
 public:
  // Starts the decoder on `job`, the file at `path` being in `state` when opened.
  template <typename Job>
  PictureDecode(const Job& job, std::string path, State state)
      : run_(job), path_(std::move(path)), state_(std::move(state)) {}
  bool started() const { return run_.started(); }
  bool finish(const DecodeAsk& ask, Surface& out, Size& own, PicturePart* part) override {
    return run_.finish(ask, out, own, part);
  }
  bool same_file() const override { return state_of(path_) == state_; }
  void advance(std::size_t bytes) override {
    if constexpr (requires(Run & run, std::size_t n) { run.advance(n); }) run_.advance(bytes);
  }
  std::optional<PicturePart> part() const override {
    if constexpr (requires(const Run& run) { run.part(); })
      return run_.part();
    else
      return std::nullopt;
  }

 private:
  Run run_;
  std::string path_;
  State state_;
};

}  // namespace tolvi
