// A picture loader that serves pictures held in memory by path, and records what was asked.
#pragma once

#include <functional>
#include <map>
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

}  // namespace tolvi
