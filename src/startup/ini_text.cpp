#include "startup/ini_text.h"

#include <vector>

namespace tolvi {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The length of the line end at the start of `rest`: CR LF, LF or a lone CR.
std::size_t line_end_length(std::string_view rest) {
  return rest.starts_with("\r\n") ? 2 : 1;
}

// The lines of `text` without their line ends; CR LF, LF and a lone CR each end a line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + line_end_length(text.substr(end)));
  }
  return lines;
}

// The line end a text uses, by its first one: LF when it has none.
std::string_view line_end_of(std::string_view text) {
  const auto end = text.find_first_of("\r\n");
  if (end == std::string_view::npos) return "\n";
  return text.substr(end, line_end_length(text.substr(end)));
}

// The section name of a header line ("[name]"), or nothing for another line.
std::optional<std::string_view> header_name(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  return trim(line.substr(0, line.find(']')));
}

// The key of a key=value line, or nothing for a comment or a line without '='.
std::optional<std::string_view> key_name(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return trim(line.substr(0, equals));
}

std::string_view value_of(std::string_view line) {
  return trim(line.substr(line.find('=') + 1));
}

// Index of the header line of the first section named `section`, or lines.size().
std::size_t find_section(const std::vector<std::string_view>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = header_name(lines[i]);
    if (name && same_name(*name, section)) return i;
  }
  return lines.size();
}

// Index of the next header line after `header`, or lines.size().
std::size_t section_end(const std::vector<std::string_view>& lines, std::size_t header) {
  for (std::size_t i = header + 1; i < lines.size(); ++i)
    if (header_name(lines[i])) return i;
  return lines.size();
}

std::string join(const std::vector<std::string>& lines, std::string_view eol) {
  std::string text;
  for (const auto& line : lines) text.append(line).append(eol);
  return text;
}

}  // namespace

std::optional<std::string> ini_lookup(std::string_view text, std::string_view section,
                                      std::string_view key) {
  const auto lines = split_lines(text);
  const std::size_t header = find_section(lines, section);
  if (header == lines.size()) return std::nullopt;
  const std::size_t end = section_end(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const auto name = key_name(lines[i]);
    if (name && same_name(*name, trim(key))) return std::string(value_of(lines[i]));
  }
  return std::nullopt;
}

std::string ini_assign(std::string_view text, std::string_view section, std::string_view key,
                       std::string_view value) {
  const std::string_view eol = line_end_of(text);
  const auto views = split_lines(text);
  std::vector<std::string> lines(views.begin(), views.end());
  const std::string entry = std::string(trim(key)) + "=" + std::string(value);
  const std::size_t header = find_section(views, section);
  if (header == views.size()) {
    lines.push_back("[" + std::string(trim(section)) + "]");
    lines.push_back(entry);
    return join(lines, eol);
  }
  const std::size_t end = section_end(views, header);
  std::size_t last = header;
  for (std::size_t i = header + 1; i < end; ++i) {
    const auto name = key_name(views[i]);
    if (name && same_name(*name, trim(key))) {
      lines[i] = entry;
      return join(lines, eol);
    }
    if (!trim(views[i]).empty()) last = i;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), entry);
  return join(lines, eol);
}

}  // namespace tolvi
