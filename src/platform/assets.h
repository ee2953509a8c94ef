// Pictures embedded in the executable at build time (files of assets/).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tolvi {

namespace assets_data {
struct AssetEntry {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern const AssetEntry kEntries[];
}  // namespace assets_data

// The bytes of the embedded file `name` (e.g. "sample.jpg"); empty when there is none.
std::span<const unsigned char> asset(std::string_view name);

}  // namespace tolvi
