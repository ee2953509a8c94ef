// Conversion between UTF-8, the text of the program, and code page 932 (Shift-JIS
// with the Windows extensions), in which the settings file may be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvi {

class TextEncoding {
 public:
  virtual ~TextEncoding() = default;
  // The code page 932 bytes as UTF-8; nothing when they are not valid code page 932.
  virtual std::optional<std::string> cp932_to_utf8(std::string_view bytes) = 0;
  // The UTF-8 text in code page 932; nothing when it is not valid UTF-8 or holds a
  // character that code page 932 has no code for.
  virtual std::optional<std::string> utf8_to_cp932(std::string_view text) = 0;
};

}  // namespace tolvi
