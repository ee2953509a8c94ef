/*
 * Finds an embedded picture by walking a table that ends at a null name.
 */
#include "platform/assets.h"

namespace tolvi {

std::span<const unsigned char> asset(std::string_view name) {
  for (const auto* entry = assets_data::kEntries; entry->name != nullptr; ++entry) {
    if (name == entry->name) return {entry->data, entry->size};
  }
  return {};
}

}  // namespace tolvi
