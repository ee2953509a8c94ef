/*
 * Turns each load into one decode that is started and then waited for, and can hold one part load
 * that runs ahead of its request. The plain loads pass through decode. start_part parks its
 * running decode in ahead_ beside the path, box and view; take_part accepts it only for that same
 * request and an unchanged file, and otherwise loads afresh.
 */
#include "platform/process_loader.h"

namespace tolvi {

bool ProcessLoader::load(const std::string& path, Surface& out) {
  Size own;
  return decode(path, std::nullopt, std::nullopt, out, own, nullptr);
}

bool ProcessLoader::load_fitted(const std::string& path, Size box, Surface& out, Size& own) {
  return decode(path, box, std::nullopt, out, own, nullptr);
}

bool ProcessLoader::load_part(const std::string& path, std::optional<Size> box,
                              const PictureView& view, Surface& out, PicturePart& part) {
  Size own;
  return decode(path, box, view, out, own, &part);
}

void ProcessLoader::start_part(const std::string& path, std::optional<Size> box,
                               const PictureView& view) {
  // The same request again leaves the running decoder alone, so the work it has done is kept.
  if (ahead_.decode && ahead_.path == path && ahead_.box == box && ahead_.view == view) return;
  ahead_ = {};  // its decoder ends before the next one starts
  std::unique_ptr<RunningDecode> decode = start_decode(path, ask(box, view));
  if (!decode) return;  // take_part tries again then, as a load made then would
  ahead_ = {std::move(decode), path, box, view};
}

bool ProcessLoader::take_part(const std::string& path, std::optional<Size> box,
                              const PictureView& view, Surface& out, PicturePart& part) {
  // Moved out first, so the slot is empty however this call ends, and a wait function that drops
  // the decode ahead cannot destroy the one being finished.
  Ahead ahead = std::move(ahead_);
  ahead_ = {};
  const bool asked = ahead.decode && ahead.path == path && ahead.box == box && ahead.view == view;
  if (!asked || !ahead.decode->same_file()) {
    ahead = {};
    return load_part(path, box, view, out, part);
  }
  // Decoded into locals, because the result is thrown away if the file turns out to have changed.
  Surface pixels(0, 0, out.background());
  PicturePart taken;
  Size own;
  const bool decoded = ahead.decode->finish(ask(box, view), pixels, own, &taken);
  // Written or replaced while it was decoded: what is there now counts.
  if (!ahead.decode->same_file()) {
    ahead = {};
    return load_part(path, box, view, out, part);
  }
  if (!decoded) return false;
  out = std::move(pixels);
  part = taken;
  return true;
}

DecodeAsk ProcessLoader::ask(std::optional<Size> box, std::optional<PictureView> view) const {
  DecodeAsk ask;
  ask.box = box;
  ask.view = view;
  ask.wait = wait_;
  ask.give_up = give_up_;
  ask.time_limit_ms = time_limit_ms_;
  return ask;
}

bool ProcessLoader::decode(const std::string& path, std::optional<Size> box,
                           std::optional<PictureView> view, Surface& out, Size& own,
                           PicturePart* part) {
  const DecodeAsk asked = ask(box, view);
  const std::unique_ptr<RunningDecode> running = start_decode(path, asked);
  return running && running->finish(asked, out, own, part);
}

}  // namespace tolvi
