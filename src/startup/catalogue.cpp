/*
 * Builds the list of picture paths for one folder and answers small questions about folders and
 * names. Make_File_List composes a pattern per enabled kind, Add_Files appends the matches to
 * Settings, and Sort_Files puts the finished list in order. File_List is 1-based: entries 1 to
 * File_Count are valid, and slot 0 is never filled here. The path helpers take the separator from
 * the PathConvention, so the same code serves systems with and without drive letters.
 */
#include "startup/catalogue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "startup/storage_bits.h"
#include "startup/text_encoding.h"

namespace tolvi {

namespace {

constexpr const char* kEverything = "*.*";

}  // namespace

std::string Add_Bslash(const std::string& path, PathConvention paths) {
  // Text that is empty or all blanks leaves an empty result, which becomes a lone separator.
  const auto last = path.find_last_not_of(' ');
  std::string result = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  if (result.empty() || result.back() != paths.separator) result += paths.separator;
  return result;
}

std::string Dir_Part(const std::string& path, PathConvention paths) {
  const std::string ends =
      paths.drive_colon ? std::string{paths.separator, ':'} : std::string{paths.separator};
  const auto last = path.find_last_of(ends);
  if (last == std::string::npos) return {};
  std::string result = path.substr(0, last + 1);
  // A drive colon stays while a separator goes: with drive letters on, "C:a.bmp" gives "C:", and
  // so does "C:\a.bmp". A file directly under "/" gives an empty text, to which Add_Files puts the
  // separator back.
  if (result.back() == paths.separator) result.pop_back();
  return result;
}

std::string kind_pattern(const std::string& folder, int kind, PathConvention paths) {
  return folder + paths.separator + kKindPatterns[kind];
}

bool Folder_Exists(const std::string& folder, FileSystem& files) {
  std::vector<std::string> names;
  return files.list(Add_Bslash(folder, files.path_convention()) + kEverything, names) &&
         !names.empty();
}

void Add_Files(Settings& settings, const std::string& pattern, int attribute, FileSystem& files) {
  const PathConvention paths = files.path_convention();
  const std::string base = Dir_Part(pattern, paths) + paths.separator;
  std::vector<std::string> names;
  if (!files.list(pattern, names)) return;
  for (const auto& name : names) {
    const std::string path = base + name;
    const auto attributes = files.attributes(path);
    if (!attributes) return;
    // The match is exact, not a bit test: a pass word of 33 equals none of 0, 32 and 1, so no pass
    // takes that file.
    if (pass_word(*attributes) != attribute) continue;
    // Play order entries are int16_t, so an index must not go beyond 32767.
    if (settings.File_Count >= kMaxFiles) return;
    ++settings.File_Count;
    // The list grows but does not shrink on a rebuild, so File_Count, not size(), tells where the
    // valid entries end.
    if (static_cast<int>(settings.File_List.size()) <= settings.File_Count)
      settings.File_List.resize(settings.File_Count + 1);
    settings.File_List[settings.File_Count] = path;
  }
}

void Make_File_List(Settings& settings, const std::string& folder, FileSystem& files) {
  settings.File_Count = 0;
  for (const int pass_attribute : kPassAttributes) {
    settings.File_Attr = static_cast<int16_t>(pass_attribute);
    for (int kind = 0; kind < 4; ++kind) {
      if (settings.Kind_On[kind] == 1)
        Add_Files(settings, kind_pattern(folder, kind, files.path_convention()), settings.File_Attr,
                  files);
    }
  }
  if (settings.File_Count > 1) Sort_Files(settings);
}

void Sort_Files(Settings& settings) {
  // Ordinal order over UTF-16 code units. Equal keys are equal paths, so any
  // sort gives the exchange sort's result.
  const int n = settings.File_Count;
  std::vector<std::pair<std::u16string, std::string>> work;
  work.reserve(n);
  // The key is computed before the pair's constructor moves the path out, because std::move by
  // itself is just a cast.
  for (int i = 1; i <= n; ++i)
    work.emplace_back(utf16_units(settings.File_List[i]), std::move(settings.File_List[i]));
  std::sort(work.begin(), work.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (int i = 1; i <= n; ++i) settings.File_List[i] = std::move(work[i - 1].second);
}

std::string listed_name(const std::string& path, FileSystem& files) {
  // Where the listing folds case, the name spelled as asked for wins; a file that
  // exists under that very name needs no walk through its whole folder.
  const std::string asked = path.substr(path.rfind(files.path_convention().separator) + 1);
  if (files.attributes(path)) return asked;
  std::vector<std::string> names;
  if (!files.list(path, names) || names.empty()) return {};
  if (std::find(names.begin(), names.end(), asked) != names.end()) return asked;
  return names.front();
}

}  // namespace tolvi
