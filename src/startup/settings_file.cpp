#include "startup/settings_file.h"

#include <optional>
#include <string_view>
#include <vector>

#include "startup/catalogue.h"
#include "startup/ini_text.h"
#include "startup/settings_keys.h"
#include "startup/settings_number.h"
#include "startup/text_encoding.h"

namespace tolvi {

namespace {

constexpr std::size_t kValueBytes = 255;  // a value comes back cut to this
constexpr std::size_t kNameBytes = 127;   // section and key names pass whole up to this
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The lines of `text`, each with its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (text[end - 1] == '\r' && end < text.size() && text[end] == '\n') ++end;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

bool is_ascii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A file that is neither all UTF-8 nor all code page 932, line by line: its encoding is
// the one more of its lines are in, and a line not in it is kept byte for byte, so an
// undecodable byte spoils only its own line and a write loses none of the file.
std::string decode_by_line(std::string_view bytes, TextEncoding& encoding) {
  const std::vector<std::string_view> lines = lines_of(bytes);
  std::vector<std::optional<std::string>> cp932(lines.size());
  int utf8_lines = 0, cp932_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_ascii(lines[i])) continue;
    if (is_valid_utf8(lines[i])) ++utf8_lines;
    cp932[i] = encoding.cp932_to_utf8(lines[i]);
    if (cp932[i]) ++cp932_lines;
  }
  const bool in_cp932 = cp932_lines >= utf8_lines;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += in_cp932 && cp932[i] ? std::string_view(*cp932[i]) : lines[i];
  }
  return text;
}

// The file as UTF-8 text: a file that is not valid UTF-8 is read as code page 932; one
// that is neither is read line by line (decode_by_line).
std::string read_profile(const IniFile& file) {
  std::string bytes = file.storage.read_file(file.path).value_or(std::string());
  if (bytes.starts_with(kUtf8Mark)) {
    bytes.erase(0, kUtf8Mark.size());
    return bytes;  // UTF-8 by its mark: a line with a stray byte spoils only itself
  }
  if (is_valid_utf8(bytes)) return bytes;
  if (auto text = file.encoding.cp932_to_utf8(bytes)) return *std::move(text);
  return decode_by_line(bytes, file.encoding);
}

// A line break inside a value would start a new line of the file.
std::string one_line(std::string_view value) {
  std::string line(value);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

template <typename Field, typename Convert>
void read_number(const std::string& key, const IniFile& file, Field& field, Field fallback,
                 Convert convert) {
  const std::string text = Read_Ini(kIniSection, key, file);
  if (text.empty()) {
    field = fallback;
    return;
  }
  if (const auto value = convert(text)) field = *value;
}

}  // namespace

IniFile ini_file(const Services& services) {
  return {services.settings_location.settings_path(), services.settings_storage,
          services.text_encoding};
}

std::string Read_Ini(const std::string& section, const std::string& key, const IniFile& file) {
  const auto value =
      ini_lookup(read_profile(file), cut_utf8(section, kNameBytes), cut_utf8(key, kNameBytes));
  if (!value) return {};
  return cut_utf8(*value, kValueBytes);
}

namespace {

std::string assigned(const std::string& text, const std::string& section, const std::string& key,
                     const std::string& value) {
  return ini_assign(text, cut_utf8(section, kNameBytes), cut_utf8(key, kNameBytes),
                    one_line(value));
}

}  // namespace

FileWriteResult Write_Ini(const std::string& section, const std::string& key,
                          const std::string& value, const IniFile& file) {
  return file.storage.replace_file(file.path, assigned(read_profile(file), section, key, value));
}

std::string ini_number(long value) {
  const std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

void Load_Settings(Settings& settings, const IniFile& file, FileSystem& files) {
  for (int index = 0; index < 4; ++index)
    read_number(kind_key(index), file, settings.Kind_On[index], int16_t{1}, floor_int16);
  settings.File_Count = 0;
  settings.Img_Dir = Read_Ini(kIniSection, kKeyFolder, file);
  if (!Folder_Exists(settings.Img_Dir, files))
    settings.Img_Dir.clear();
  else
    Make_File_List(settings, settings.Img_Dir, files);
  read_number(kKeyOrder, file, settings.Order_Mode, int16_t{0}, floor_int16);
  read_number(kKeySize, file, settings.Size_Mode, int16_t{2}, floor_int16);
  read_number(kKeyColor, file, settings.Back_Color, int32_t{0}, nearest_int32);
  read_number(kKeyInterval, file, settings.Interval_Sec, int16_t{10}, nearest_int16);
}

FileWriteResult Save_Settings(const std::string& folder, const Settings& settings, int32_t color,
                              int interval, const IniFile& file) {
  // The nine keys set one after another in the text, as nine writes would set them in
  // the file, and the file replaced once: a crash leaves the old values or the new ones.
  std::string text = read_profile(file);
  const auto set = [&](const std::string& key, const std::string& value) {
    text = assigned(text, kIniSection, key, value);
  };
  set(kKeyFolder, folder);
  set(kKeyOrder, ini_number(settings.Order_Mode));
  set(kKeySize, ini_number(settings.Size_Mode));
  for (int index = 0; index < 4; ++index) set(kind_key(index), ini_number(settings.Kind_On[index]));
  set(kKeyColor, ini_number(color));
  set(kKeyInterval, ini_number(interval));
  return file.storage.replace_file(file.path, text);
}

}  // namespace tolvi
