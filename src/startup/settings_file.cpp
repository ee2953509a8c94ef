#include "startup/settings_file.h"

#include <optional>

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

// The file as UTF-8 text: a file that is not valid UTF-8 is read as code page
// 932; one that is neither is kept byte for byte, so a write loses none of it.
std::string read_profile(const IniFile& file) {
  std::string bytes = file.storage.read_file(file.path).value_or(std::string());
  if (bytes.starts_with(kUtf8Mark)) bytes.erase(0, kUtf8Mark.size());
  if (is_valid_utf8(bytes)) return bytes;
  return file.encoding.cp932_to_utf8(bytes).value_or(bytes);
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

FileWriteResult Write_Ini(const std::string& section, const std::string& key,
                          const std::string& value, const IniFile& file) {
  const std::string text = ini_assign(read_profile(file), cut_utf8(section, kNameBytes),
                                      cut_utf8(key, kNameBytes), one_line(value));
  return file.storage.replace_file(file.path, text);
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
  FileWriteResult first;
  const auto write = [&](const std::string& key, const std::string& value) {
    const FileWriteResult result = Write_Ini(kIniSection, key, value, file);
    if (first.ok && !result.ok) first = result;
  };
  write(kKeyFolder, folder);
  write(kKeyOrder, ini_number(settings.Order_Mode));
  write(kKeySize, ini_number(settings.Size_Mode));
  for (int index = 0; index < 4; ++index)
    write(kind_key(index), ini_number(settings.Kind_On[index]));
  write(kKeyColor, ini_number(color));
  write(kKeyInterval, ini_number(interval));
  return first;
}

}  // namespace tolvi
