// A picture loader that serves pictures held in memory by path, and records what was asked.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture_loader.h"
#include "platform/surface.h"

namespace tolvi {

class MemoryLoader : public PictureLoader {
 public:
  std::map<std::string, Surface> pictures;
  std::vector<std::string> asked;
  std::vector<Size> boxes;        // the box of every fitted load, in order
  std::function<void()> on_load;  // runs inside every load, as a loader's wait would
  std::function<bool()> give_up;  // then asked, as a waiting loader asks it
  void set_give_up(std::function<bool()> f) override { give_up = std::move(f); }
  bool load(const std::string& path, Surface& out) override {
    asked.push_back(path);
    if (on_load) on_load();
    if (give_up && give_up()) return false;
    const auto it = pictures.find(path);
    if (it == pictures.end()) return false;
    out = it->second;
    return true;
  }
  bool load_fitted(const std::string& path, Size box, Surface& out, Size& own) override {
    boxes.push_back(box);
    return PictureLoader::load_fitted(path, box, out, own);
  }
};

// Reads ahead as a loader that decodes elsewhere does: start_part takes the picture as
// it is then, and take_part gives that while the test has not changed the picture since
// (versions), else loads it afresh.
class ReadAheadLoader : public MemoryLoader {
 public:
  std::map<std::string, int> versions;  // bumped by a test that changes or removes a picture
  std::vector<std::string> started;     // the path of every start_part
  int taken_ahead = 0;                  // takes served by what was read ahead

  void start_part(const std::string& path, std::optional<Size> box,
                  const PictureView& view) override {
    started.push_back(path);
    Ahead ahead;
    ahead.path = path;
    ahead.box = box;
    ahead.view = view;
    ahead.version = versions[path];
    ahead.loaded = load_part(path, box, view, ahead.pixels, ahead.part);
    ahead_ = std::move(ahead);
  }
  bool take_part(const std::string& path, std::optional<Size> box, const PictureView& view,
                 Surface& out, PicturePart& part) override {
    std::optional<Ahead> ahead = std::move(ahead_);
    ahead_.reset();
    if (!ahead || ahead->path != path || ahead->box != box || !(ahead->view == view) ||
        ahead->version != versions[path]) {
      return load_part(path, box, view, out, part);
    }
    ++taken_ahead;
    if (!ahead->loaded) return false;
    out = std::move(ahead->pixels);
    part = ahead->part;
    return true;
  }
  void drop_ahead() override { ahead_.reset(); }
  std::optional<PicturePart> ahead_part() const override {
    if (!ahead_ || !ahead_->loaded) return std::nullopt;
    return ahead_->part;
  }

 private:
  struct Ahead {
    std::string path;
    std::optional<Size> box;
    PictureView view;
    int version = 0;
    bool loaded = false;
    Surface pixels;
    PicturePart part;
  };
  std::optional<Ahead> ahead_;
};

}  // namespace tolvi
