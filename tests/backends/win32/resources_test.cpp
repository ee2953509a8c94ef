// The resources of the built tolvi.scr: the icon Windows shows for it, the name
// it lists the saver under, and the version block.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "built_path.h"

namespace {

// The program file as Windows sees it.
std::wstring scr_path() {
  return tolvi::win32::testing::windows_path(TOLVI_SCR_PATH);
}

// Reads one string from the version block, or gives an empty string when the file has no block,
// the block cannot be read or the name is not in it. The query path is fixed to the 041104B0
// table, so a value stored only under another language and code page counts as absent.
std::wstring version_value(const std::wstring& path, const wchar_t* name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::string block(size, '\0');
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\041104B0\\") + name;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  // The pointer leads into `block`, so the returned wstring has to copy the text before `block`
  // goes out of scope.
  return static_cast<const wchar_t*>(value);
}

TEST(ScrResources, HoldTheIconTheSaversNameAndTheVersion) {
  const std::wstring path = scr_path();
  // Opened as a data file, the saver is mapped for its resources and none of its code runs.
  HMODULE scr = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(scr, nullptr);
  HICON icon = static_cast<HICON>(LoadImageW(scr, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  // GetIconInfo hands over new colour and mask bitmaps that belong to the caller, which is why
  // both are deleted below as well as the icon itself.
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  wchar_t name[64] = {};
  EXPECT_GT(LoadStringW(scr, 1, name, 64), 0);
  EXPECT_STREQ(name, L"Tolvi");
  FreeLibrary(scr);
  EXPECT_EQ(version_value(path, L"OriginalFilename"), L"tolvi.scr");
  EXPECT_FALSE(version_value(path, L"FileVersion").empty());
}

TEST(ScrResources, TheProgramMayUseTheWholeAddressSpaceWindowsGivesIt) {
  std::ifstream file(std::filesystem::path(scr_path()), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  file.read(reinterpret_cast<char*>(&dos), sizeof dos);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // The DOS header's e_lfanew holds the offset of the PE signature, and the file header follows
  // straight after it, so the two reads below need no further seek.
  file.seekg(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER header{};
  file.read(reinterpret_cast<char*>(&signature), sizeof signature);
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  ASSERT_EQ(signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
  EXPECT_NE(header.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0);
}

TEST(ScrResources, TheManifestAsksForRealPixelsOnEveryMonitorAndLongPaths) {
  HMODULE scr = LoadLibraryExW(scr_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(scr, nullptr);
  HRSRC found = FindResourceW(scr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const char*>(LockResource(LoadResource(scr, found)));
  // Resource data has no terminating null, so its length comes from SizeofResource. The copy must
  // be made before FreeLibrary unmaps the bytes.
  const std::string manifest(data, SizeofResource(scr, found));
  FreeLibrary(scr);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor<"), std::string::npos);
  EXPECT_NE(manifest.find("<longPathAware"), std::string::npos);
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

}  // namespace
