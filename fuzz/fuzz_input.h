// Splitting a fuzzer's input into parts, for targets that take more than one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tolvi::fuzz {

// The input cut at every NUL byte (so `parts` of them at most: the last takes the rest).
inline std::vector<std::string_view> split(const uint8_t* data, std::size_t size,
                                           std::size_t parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    const auto nul = rest.find('\0');
    if (nul == std::string_view::npos) break;
    out.push_back(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  out.push_back(rest);
  return out;
}

// Stops the run: libFuzzer reports the input as a crash.
[[noreturn]] inline void fail() {
  __builtin_trap();
}

}  // namespace tolvi::fuzz
