// The listing's wildcard rules: '*' any run of characters, '?' any one, ASCII
// letters matched without regard to case; "*.*" matches every name, and a
// "*.jpg" pattern also takes ".jpeg" names, as the Windows listing does.
#pragma once

#include <string_view>

namespace tolvi {

bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace tolvi
