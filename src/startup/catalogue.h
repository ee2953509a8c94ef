// The picture catalogue: the sorted full paths of the pictures in one folder.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/path_convention.h"
#include "startup/settings.h"

namespace tolvi {

// The kind patterns, by kind index: 0 BMP, 1 GIF, 2 JPEG, 3 WMF.
inline constexpr const char* kKindPatterns[4] = {"*.bmp", "*.gif", "*.jpg", "*.wmf"};
// The attribute word taken by each of the three passes.
inline constexpr int kPassAttributes[3] = {0, 32, 1};
inline constexpr int kMaxFiles = 32767;

// True when the folder (trailing blanks removed) lists at least one name.
bool Folder_Exists(const std::string& folder, FileSystem& files);
// The path without trailing blanks and with exactly one separator at its end.
std::string Add_Bslash(const std::string& path, PathConvention paths);
// The folder part of a path or pattern, without a trailing separator.
std::string Dir_Part(const std::string& path, PathConvention paths);

// The listing pattern of kind `kind` in the folder: the folder text, a separator
// and the kind's pattern.
std::string kind_pattern(const std::string& folder, int kind, PathConvention paths);

// Rebuilds the catalogue from the folder: three attribute passes over the enabled kinds, sorted.
void Make_File_List(Settings& settings, const std::string& folder, FileSystem& files);
// Appends every file the pattern lists whose attribute word is exactly `attribute`.
void Add_Files(Settings& settings, const std::string& pattern, int attribute, FileSystem& files);
// Sorts File_List[1..File_Count] ascending, ordinal and case-sensitive.
void Sort_Files(Settings& settings);

// The file's name as the listing reports it for a full path; empty when it is gone.
std::string listed_name(const std::string& path, FileSystem& files);

}  // namespace tolvi
