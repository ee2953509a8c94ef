// One in-memory file system for the core's tests: folders of files, each with an
// attribute word and its bytes, listed in the order they were added. It serves
// the listing, the attribute words and the settings file's storage, and can be
// told to fail any of them.
//
// Paths follow the convention it is made with; repeated separators count as one
// and the empty folder text is the root. A listing pattern's last part is "*.*"
// (every name, with "." and ".."), "*.ext" (the extension without regard to case;
// "*.jpg" also takes ".jpeg") or a name (without regard to case).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"
#include "platform/settings_storage.h"

namespace tolvi::testing {

inline constexpr const char* kNoSuchFile = "No such file or directory";
inline constexpr PathConvention kPosixPaths{'/', false};
inline constexpr PathConvention kWindowsPaths{'\\', true};

class MemoryFiles : public FileSystem, public SettingsStorage {
 public:
  explicit MemoryFiles(PathConvention paths = kPosixPaths) : paths_(paths) { folders_[""]; }

  // A file at `path`, its folders made as needed. Without an attribute word it is
  // listed, but looking its word up fails.
  void add(const std::string& path, std::optional<int> attributes = kAttrArchive,
           std::string bytes = "x") {
    const std::string key = canonical(path);
    if (!entries_.contains(key)) enter(key);
    entries_[key] = {attributes, std::move(bytes), false};
  }
  void add_folder(const std::string& path) { make_folder(canonical(path)); }
  void remove(const std::string& path) {
    const std::string key = canonical(path);
    entries_.erase(key);
    auto& names = folders_[parent(key)];
    names.erase(std::find(names.begin(), names.end(), name_of(key)));
  }
  // Listing exactly this pattern fails with `error`.
  void fail_listing(const std::string& pattern, std::string error) {
    failing_lists_[pattern] = std::move(error);
  }
  // Every replacement fails with `error` from now on.
  void fail_writes(std::string error) { write_error_ = std::move(error); }

  bool exists(const std::string& path) const { return entries_.contains(canonical(path)); }
  // The file's bytes; empty when there is none.
  std::string contents(const std::string& path) const {
    const auto it = entries_.find(canonical(path));
    return it == entries_.end() ? std::string() : it->second.bytes;
  }

  int lists = 0;         // calls of list
  int lookups = 0;       // calls of attributes
  int replacements = 0;  // calls of replace_file

  // --- FileSystem ---
  bool list(const std::string& pattern, std::vector<std::string>& names) override {
    ++lists;
    names.clear();
    if (const auto it = failing_lists_.find(pattern); it != failing_lists_.end())
      return fail(it->second);
    const std::size_t cut = pattern.find_last_of(paths_.separator);
    const std::string folder = canonical(cut == std::string::npos ? "" : pattern.substr(0, cut));
    const std::string wanted = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    const auto it = folders_.find(folder);
    if (it == folders_.end()) return fail(kNoSuchFile);
    if (wanted == "*.*") names = {".", ".."};
    for (const std::string& name : it->second)
      if (matches(wanted, name)) names.push_back(name);
    return true;
  }
  std::optional<int> attributes(const std::string& path) override {
    ++lookups;
    const auto it = entries_.find(canonical(path));
    if (it == entries_.end() || !it->second.attributes) {
      fail(kNoSuchFile);
      return std::nullopt;
    }
    return it->second.attributes;
  }
  PathConvention path_convention() const override { return paths_; }
  std::string error_text() override { return error_; }

  // --- SettingsStorage ---
  std::optional<std::string> read_file(const std::string& path) override {
    const auto it = entries_.find(canonical(path));
    if (it == entries_.end() || it->second.folder) return std::nullopt;
    return it->second.bytes;
  }
  FileWriteResult replace_file(const std::string& path, std::string_view bytes) override {
    ++replacements;
    if (!write_error_.empty()) return {false, write_error_};
    const std::string key = canonical(path);
    for (std::string up = parent(key); !up.empty(); up = parent(up)) {
      const auto it = entries_.find(up);
      if (it != entries_.end() && !it->second.folder) return {false, "Not a directory"};
    }
    const auto it = entries_.find(key);
    if (it != entries_.end() && it->second.folder) return {false, "Is a directory"};
    add(path, it == entries_.end() ? kAttrArchive : it->second.attributes, std::string(bytes));
    return {};
  }

 private:
  struct Entry {
    std::optional<int> attributes;
    std::string bytes;
    bool folder = false;
  };

  // Components joined by single separators, without a leading or trailing one.
  std::string canonical(const std::string& path) const {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t end = path.find(paths_.separator, start);
      if (end == std::string::npos) end = path.size();
      const std::string part = path.substr(start, end - start);
      if (part == "..") {
        out = parent(out);
      } else if (!part.empty() && part != ".") {
        if (!out.empty()) out += paths_.separator;
        out += part;
      }
      start = end + 1;
    }
    return out;
  }
  std::string parent(const std::string& key) const {
    const std::size_t cut = key.rfind(paths_.separator);
    return cut == std::string::npos ? std::string() : key.substr(0, cut);
  }
  std::string name_of(const std::string& key) const {
    return key.substr(key.rfind(paths_.separator) + 1);
  }

  void make_folder(const std::string& key) {
    if (key.empty() || folders_.contains(key)) return;
    enter(key);
    entries_[key] = {kAttrFolder, "", true};
    folders_[key];
  }
  // Lists the entry in its folder, making the folder first.
  void enter(const std::string& key) {
    make_folder(parent(key));
    folders_[parent(key)].push_back(name_of(key));
  }

  static char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  static bool same_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return fold(x) == fold(y); });
  }
  static bool ends_folded(std::string_view name, std::string_view tail) {
    return name.size() >= tail.size() && same_folded(name.substr(name.size() - tail.size()), tail);
  }
  static bool matches(std::string_view wanted, std::string_view name) {
    if (wanted == "*.*") return true;
    if (!wanted.starts_with('*')) return same_folded(wanted, name);
    const std::string_view tail = wanted.substr(1);
    return ends_folded(name, tail) || (same_folded(tail, ".jpg") && ends_folded(name, ".jpeg"));
  }

  bool fail(const std::string& error) {
    error_ = error;
    return false;
  }

  PathConvention paths_;
  std::unordered_map<std::string, Entry> entries_;
  std::unordered_map<std::string, std::vector<std::string>> folders_;
  std::unordered_map<std::string, std::string> failing_lists_;
  std::string write_error_;
  std::string error_;
};

}  // namespace tolvi::testing
