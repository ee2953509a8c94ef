/*
 * Converts UTF-8 text to code page 932 through iconv, throwing when no converter opens or the text
 * does not convert.
 */
#include "wine_program.h"

#include <iconv.h>

#include <stdexcept>

namespace tolvi::e2e {

std::string cp932(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // One iconv call must fit everything, so 3 input bytes get room for 10.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t result = iconv(converter, &in, &in_left, &to, &to_left);
  // Closed before the check, so the throw leaks nothing.
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP932: " + utf8);
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace tolvi::e2e
