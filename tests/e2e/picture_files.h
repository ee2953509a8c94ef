// Picture files for end-to-end tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tolvi::e2e {

// An uncompressed 24-bit BMP of width x height; colour(x, y) gives 0xRRGGBB.
std::string bmp_bytes(int width, int height, const std::function<uint32_t(int, int)>& colour);

// The same BMP in one colour.
std::string solid_bmp(int width, int height, uint32_t colour);

// A JPEG of width x height in one colour (slow to decode when large).
std::string solid_jpeg(int width, int height, uint32_t colour);

}  // namespace tolvi::e2e
