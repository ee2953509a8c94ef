// The picture catalogue: the sorted full paths of the pictures in one folder.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "startup/settings.h"

namespace tolvi {

// The kind patterns, by kind index: 0 BMP, 1 GIF, 2 JPEG, 3 WMF.
inline constexpr const char* kKindPatterns[4] = {"/*.bmp", "/*.gif", "/*.jpg", "/*.wmf"};
// The attribute word taken by each of the three passes.
inline constexpr int kPassAttributes[3] = {0, 32, 1};
inline constexpr int kMaxFiles = 32767;

bool Folder_Exists(const std::string& folder, FileSystem& files);
std::string Add_Bslash(const std::string& path);
std::string Dir_Part(const std::string& path);

void Make_File_List(Settings& settings, const std::string& folder, FileSystem& files);
void Add_Files(Settings& settings, const std::string& pattern, int attribute, FileSystem& files);
void Sort_Files(Settings& settings);

// The file's name as the listing reports it for a full path; empty when it is gone.
std::string listed_name(const std::string& path, FileSystem& files);

}  // namespace tolvi
