// Text in code page 932, as a Japanese Windows writes its settings files.
#pragma once

#include <string>

namespace tolvi::e2e {

// `utf8` converted to code page 932 (the test fails when it cannot be).
std::string to_cp932(const std::string& utf8);

}  // namespace tolvi::e2e
