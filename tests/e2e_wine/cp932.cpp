/*
 * Converts a whole UTF-8 string through iconv in one call, reporting unconvertible text as a test
 * failure and not an exception.
 */
#include "cp932.h"

#include <iconv.h>

#include <gtest/gtest.h>

namespace tolvi::e2e {

std::string to_cp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(converter, &in, &in_left, &to, &out_left);
  iconv_close(converter);
  EXPECT_NE(done, static_cast<std::size_t>(-1)) << "not in code page 932: " << utf8;
  // iconv lowers out_left by each byte written, so this trims the unused tail.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace tolvi::e2e
