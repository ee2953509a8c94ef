/*
 * Checks, cuts and converts UTF-8 through one strict decoder, which reports a bad sequence as
 * length 0. Each public function turns that into its own answer: validation fails, measuring and
 * cutting step over the byte as one character, and UTF-16 conversion gives it a unit of its own.
 */
#include "startup/text_encoding.h"

namespace tolvi {

namespace {

constexpr char32_t kReplacementBase = 0xDC00;

// The lead bytes of the multi-byte sequences: the bits that identify them, the
// sequence's length and the smallest code point it may carry.
struct Lead {
  unsigned char mask;
  unsigned char value;
  std::size_t count;
  char32_t min;
};
constexpr Lead kLeads[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

// Decodes one UTF-8 sequence at text[i]; its length goes to `length`, 0 when invalid.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  length = 0;
  if (byte(i) < 0x80) {
    length = 1;
    return byte(i);
  }
  for (const Lead& lead : kLeads) {
    if ((byte(i) & lead.mask) != lead.value) continue;
    // A sequence cut off by the end of the text is refused here, before the loop reads its
    // continuation bytes.
    if (i + lead.count > text.size()) return 0;
    char32_t cp = byte(i) & static_cast<unsigned char>(~lead.mask);
    for (std::size_t k = 1; k < lead.count; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return 0;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum refuses overlong forms: C1 81 would decode to 0x41, which is below 0x80.
    if (cp < lead.min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    length = lead.count;
    return cp;
  }
  return 0;
}

}  // namespace

std::size_t utf8_char_length(std::string_view text, std::size_t i) {
  std::size_t length = 0;
  decode(text, i, length);
  return length == 0 ? 1 : length;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    decode(text, i, length);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string cut_utf8(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + utf8_char_length(text, end);
    // With a limit of 5, two three-byte characters come back as the first alone, since 6 exceeds
    // it.
    if (next > max_bytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

std::u16string utf16_units(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    const char32_t cp = decode(text, i, length);
    if (length == 0) {
      // Byte 0xE9 becomes 0xDCE9, a low surrogate with no high one before it, which valid text
      // never yields.
      units.push_back(
          static_cast<char16_t>(kReplacementBase + static_cast<unsigned char>(text[i])));
      i += 1;
      continue;
    }
    i += length;
    if (cp < 0x10000) {
      units.push_back(static_cast<char16_t>(cp));
      continue;
    }
    // U+1F600 leaves 0xF600 here, giving the pair 0xD83D 0xDE00.
    const char32_t v = cp - 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
  }
  return units;
}

}  // namespace tolvi
