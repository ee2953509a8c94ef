// Directory listing and file attributes, as the catalogue and the dialog's scan need them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/path_convention.h"

namespace tolvi {

// Attribute bits of a file's attribute word.
constexpr int kAttrReadOnly = 1;
constexpr int kAttrHidden = 2;
constexpr int kAttrSystem = 4;
constexpr int kAttrFolder = 16;
constexpr int kAttrArchive = 32;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The names in the folder part of `pattern` that match its last component
  // ("*.bmp", "*.*"), in listing order. False when the folder cannot be listed
  // or the path is rejected.
  virtual bool list(const std::string& pattern, std::vector<std::string>& names) = 0;

  // The attribute word of the file at `path`; nothing when it cannot be read.
  virtual std::optional<int> attributes(const std::string& path) = 0;

  // How the paths this file system takes are spelled.
  virtual PathConvention path_convention() const = 0;

  // The platform's description of why the last failed list or attributes call
  // failed (for a POSIX system, strerror of its errno). The dialog's scan shows
  // it in a message box.
  virtual std::string error_text() { return "Path not found"; }
};

}  // namespace tolvi
