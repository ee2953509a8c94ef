// The services bundle of the core's tests: the in-memory file system, a fixed
// settings location, a small code page 932 table, a picture loader and a clock.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "memory_files.h"
#include "memory_loader.h"
#include "platform/services.h"

namespace tolvi::testing {

// The settings file is wherever `path` says when it is asked.
class FixedLocation final : public SettingsLocation {
 public:
  std::string path = "/config/Tolvi.ini";
  std::string settings_path() override { return path; }
};

// Code page 932 for the characters the tests use: ASCII, and the pairs below.
class TableEncoding final : public TextEncoding {
 public:
  std::optional<std::string> cp932_to_utf8(std::string_view bytes) override {
    return convert(bytes, false);
  }
  std::optional<std::string> utf8_to_cp932(std::string_view text) override {
    return convert(text, true);
  }

 private:
  // {code page 932, UTF-8}
  static constexpr std::pair<std::string_view, std::string_view> kTable[] = {
      {"\x89\xe6", "画"}, {"\x91\x9c", "像"}, {"\x82\xcc", "の"}, {"\x8e\xca", "写"},
      {"\x90\x5e", "真"}, {"\xcc", "ﾌ"},      {"\xab", "ｫ"},      {"\xd9", "ﾙ"},
      {"\xc0", "ﾀ"},      {"\xde", "ﾞ"},      {"\xb1", "ｱ"},      {"\xbb", "ｻ"},
      {"\xb2", "ｲ"},      {"\xbd", "ｽ"}};

  static std::optional<std::string> convert(std::string_view in, bool to_cp932) {
    std::string out;
    while (!in.empty()) {
      if (static_cast<unsigned char>(in[0]) < 0x80) {
        out += in[0];
        in.remove_prefix(1);
        continue;
      }
      bool found = false;
      for (const auto& [cp932, utf8] : kTable) {
        const std::string_view from = to_cp932 ? utf8 : cp932;
        if (!in.starts_with(from)) continue;
        out += to_cp932 ? cp932 : utf8;
        in.remove_prefix(from.size());
        found = true;
        break;
      }
      if (!found) return std::nullopt;
    }
    return out;
  }
};

class FixedClock final : public Clock {
 public:
  double seconds_since_midnight() override { return now; }
  double now = 0.5;
};

struct TestServices {
  MemoryFiles files;
  FixedLocation location;
  TableEncoding encoding;
  MemoryLoader pictures;
  FixedClock clock;

  Services services() { return {files, files, location, encoding, pictures, clock}; }
};

}  // namespace tolvi::testing
