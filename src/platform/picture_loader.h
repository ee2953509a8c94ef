// The picture loader: BMP, GIF, JPEG and WMF files into a surface.
//
// A loader may decode somewhere else than in the caller (another process) and wait
// for it. While it waits it calls the wait function it was given (set_wait), which
// may run pending events: a caller that gives one must not let the handler that loads
// run again inside the load.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/picture_fit.h"
#include "platform/picture_view.h"
#include "platform/surface.h"

namespace tolvi {

class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // Replaces `out` with the picture at `path`, at its own size. On failure
  // returns false and leaves `out` as it was.
  virtual bool load(const std::string& path, Surface& out) = 0;
  // Replaces `out` with the picture at `path` fitted into `box` (fit_picture: the same
  // pixels as fitting the picture at its own size) and `own` with its own size. On
  // failure returns false and leaves both as they were. This one loads at the own
  // size and fits here; a loader that decodes elsewhere hands back only the fit.
  virtual bool load_fitted(const std::string& path, Size box, Surface& out, Size& own);
  // Replaces `out` with the part of the picture at `path` (fitted into `box` first when
  // one is given) that `view` can show: held_part of the whole, as `part` tells. On
  // failure returns false and leaves both as they were. This one loads the whole and
  // cuts it here; a loader that decodes elsewhere hands back only the part.
  virtual bool load_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                         Surface& out, PicturePart& part);
  // Reading ahead: starts the load load_part(path, box, view, ...) would make, to be
  // taken by take_part with the same arguments, while the caller goes on. One at a
  // time: a start with other arguments gives up the one before. This one starts
  // nothing (take_part loads then).
  virtual void start_part(const std::string& path, std::optional<Size> box,
                          const PictureView& view) {
    (void)path, (void)box, (void)view;
  }
  // What load_part(path, box, view, out, part) gives now: the load started ahead with
  // the same arguments while the file at `path` is still the one it read (waiting for
  // the rest of it as a load waits), else a load made now. Either way nothing is left
  // started.
  virtual bool take_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                         Surface& out, PicturePart& part) {
    return load_part(path, box, view, out, part);
  }
  // Gives up the load started ahead, if any, at once.
  virtual void drop_ahead() {}
  // Moves the load started ahead on by at most about `bytes` of taking its pixels in,
  // without waiting for anything, so that take_part has less left to do. Called between
  // frames; one that never reads ahead ignores it.
  virtual void advance_ahead(std::size_t bytes) { (void)bytes; }
  // The part of the picture the load started ahead gives, once that is known (its
  // pixels are there or being taken in); nothing before, or when none was started.
  virtual std::optional<PicturePart> ahead_part() const { return std::nullopt; }
  // What to call every few milliseconds while a load waits (none: it just waits). A
  // loader that never waits ignores it.
  virtual void set_wait(std::function<void()> wait) { (void)wait; }
  // Asked every few milliseconds while a load waits: true gives the load up (it fails).
  // A loader that never waits ignores it.
  virtual void set_give_up(std::function<bool()> give_up) { (void)give_up; }
};

}  // namespace tolvi
