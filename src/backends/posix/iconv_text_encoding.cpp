/*
 * Converts whole strings between CP932 and UTF-8, both directions through one helper that opens
 * and closes its own iconv descriptor per call, so no conversion state carries over.
 */
#include "backends/posix/iconv_text_encoding.h"

#include <iconv.h>

namespace tolvi {

namespace {

constexpr const char* kUtf8 = "UTF-8";
constexpr const char* kCp932 = "CP932";
constexpr std::size_t kMaxGrowth = 3;  // bytes out per byte in, either way

// The whole of `bytes` converted; nothing when any of it cannot be.
std::optional<std::string> convert(const char* to, const char* from, std::string_view bytes) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room for the worst case, so that a single iconv call is enough: a one-byte half-width katakana
  // becomes three bytes of UTF-8, and 10 bytes in get 34 bytes of room.
  std::string out(bytes.size() * kMaxGrowth + 4, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  // A positive result counts characters converted irreversibly and is accepted.
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

class IconvTextEncoding final : public TextEncoding {
 public:
  std::optional<std::string> cp932_to_utf8(std::string_view bytes) override {
    return convert(kUtf8, kCp932, bytes);
  }
  std::optional<std::string> utf8_to_cp932(std::string_view text) override {
    return convert(kCp932, kUtf8, text);
  }
};

}  // namespace

TextEncoding& iconv_text_encoding() {
  static IconvTextEncoding encoding;
  return encoding;
}

}  // namespace tolvi
