#include "backends/win32/command_line.h"

#include <windows.h>

#include <cwctype>
#include <string_view>

#include "backends/win32/decoder_process.h"

namespace tolvi::win32 {

namespace {

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

bool same_text(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The length of `name` at the start of `line`, quoted or not, when it stands there
// as a whole word; 0 when it does not.
std::size_t name_length(std::wstring_view line, std::wstring_view name) {
  if (name.empty()) return 0;
  const bool quoted = !line.empty() && line.front() == L'"';
  const std::size_t from = quoted ? 1 : 0;
  if (line.size() < from + name.size() || !same_text(line.substr(from, name.size()), name))
    return 0;
  std::size_t end = from + name.size();
  if (quoted) {
    if (end >= line.size() || line[end] != L'"') return 0;
    return end + 1;
  }
  if (end < line.size() && !is_blank(line[end]) && line[end] != L'"') return 0;
  return end;
}

// As the C runtime reads the program name: a quoted name ends at its closing
// quote, any other at the first blank.
std::size_t runtime_name_length(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line.front() == L'"') {
    at = line.find(L'"', 1);
    return at == std::wstring_view::npos ? line.size() : at + 1;
  }
  while (at < line.size() && !is_blank(line[at])) ++at;
  return at;
}

}  // namespace

std::wstring argument_tail(const wchar_t* command_line,
                           const std::vector<std::wstring>& program_names) {
  if (command_line == nullptr) return {};
  const std::wstring_view line(command_line);
  std::size_t at = 0;
  for (const std::wstring& name : program_names)
    if ((at = name_length(line, name)) != 0) break;
  if (at == 0) at = runtime_name_length(line);
  while (at < line.size() && is_blank(line[at])) ++at;
  return std::wstring(line.substr(at));
}

std::vector<std::wstring> this_program_names() {
  std::vector<std::wstring> names;
  const std::wstring path = this_program_path();
  if (path.empty()) return names;
  names.push_back(path);
  const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return names;
  std::wstring short_path(length, L'\0');
  const DWORD got = GetShortPathNameW(path.c_str(), short_path.data(), length);
  if (got == 0 || got >= length) return names;
  short_path.resize(got);
  if (!same_text(short_path, path)) names.push_back(short_path);
  return names;
}

}  // namespace tolvi::win32
