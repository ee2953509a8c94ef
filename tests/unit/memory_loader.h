// A picture loader that serves pictures held in memory by path, and records what was asked.
#pragma once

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
  bool load(const std::string& path, Surface& out) override {
    asked.push_back(path);
    const auto it = pictures.find(path);
    if (it == pictures.end()) return false;
    out = it->second;
    return true;
  }
};

}  // namespace tolvi
