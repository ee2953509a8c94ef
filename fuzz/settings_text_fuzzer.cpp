// The settings file's text: looking up and setting keys in any text. A key set with a
// plain name and value reads back as that value; nothing else ever crashes.
#include <string>

#include "fuzz_input.h"
#include "startup/ini_text.h"

namespace {

constexpr std::string_view kBlanks = " \t";

// A section or key name the file form can hold: not empty, no blanks around it, nothing
// that would make its line a header, a comment or another key.
bool plain_name(std::string_view name) {
  if (name.empty() || kBlanks.find(name.front()) != std::string_view::npos ||
      kBlanks.find(name.back()) != std::string_view::npos) {
    return false;
  }
  if (name.front() == ';' || name.front() == '#' || name.front() == '[') return false;
  return name.find_first_of("\r\n=[]") == std::string_view::npos;
}

bool plain_value(std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  return value.empty() || (kBlanks.find(value.front()) == std::string_view::npos &&
                           kBlanks.find(value.back()) == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const auto parts = tolvi::fuzz::split(data, size, 4);
  if (parts.size() < 4) {
    tolvi::ini_lookup(parts.back(), "Section", "key");
    return 0;
  }
  const std::string_view section = parts[0], key = parts[1], value = parts[2], text = parts[3];
  tolvi::ini_lookup(text, section, key);
  const std::string written = tolvi::ini_assign(text, section, key, value);
  const auto read_back = tolvi::ini_lookup(written, section, key);
  if (plain_name(section) && plain_name(key) && plain_value(value) &&
      (!read_back || *read_back != value)) {
    tolvi::fuzz::fail();
  }
  return 0;
}
