// Whole-file reading and replacing: how the settings file is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

// How a replacement went: `error` is the platform's description of what failed.
struct FileWriteResult {
  bool ok = true;
  std::string error;
};

class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;

  // Every byte of the file at `path`; nothing when it is missing or cannot be read.
  virtual std::optional<std::string> read_file(const std::string& path) = 0;

  // Replaces the whole file at `path` with `bytes`, creating its folder when that is
  // missing, so that no crash leaves the file half written. On failure the file is
  // as it was and the result says why.
  virtual FileWriteResult replace_file(const std::string& path, std::string_view bytes) = 0;
};

}  // namespace tolvi
