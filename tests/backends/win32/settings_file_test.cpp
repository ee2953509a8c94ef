// The settings file on Windows: code page 932 both ways, the form it is written
// in, and a whole read and write through the core on a Unicode path.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "backends/win32/settings_place.h"
#include "backends/win32/wide_text.h"
#include "backends/win32/win32_text_encoding.h"
#include "startup/settings_file.h"
#include "startup/settings_keys.h"
#include "temp_folder.h"

namespace tolvi::win32 {
namespace {

// "ｲﾝﾀｰﾊﾞﾙ" (half-width katakana, one byte each) and "画像" in code page 932.
constexpr const char* kIntervalUtf8 = "ｲﾝﾀｰﾊﾞﾙ";
// Seven characters are seven bytes here but 21 in UTF-8, so a search of a file's raw bytes can
// tell which encoding was used.
constexpr const char* kIntervalCp932 = "\xB2\xDD\xC0\xB0\xCA\xDE\xD9";
constexpr const char* kPictureUtf8 = "画像";
// Two characters of two bytes each, so the tests cover lead and trail bytes as well as the
// single-byte katakana above.
constexpr const char* kPictureCp932 = "\x89\xE6\x91\x9C";

// Reads a file past the storage code under test. Binary mode keeps CR LF and the UTF-8 mark as
// they are on disk; a file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(widen(path)), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Win32TextEncoding, ConvertsCodePage932BothWaysAndRefusesWhatItCannotHold) {
  TextEncoding& encoding = win32_text_encoding();
  EXPECT_EQ(encoding.cp932_to_utf8(kIntervalCp932), kIntervalUtf8);
  EXPECT_EQ(encoding.utf8_to_cp932(kIntervalUtf8), kIntervalCp932);
  EXPECT_EQ(encoding.utf8_to_cp932(kPictureUtf8), kPictureCp932);
  // Empty text converts to empty text, which is a success and distinct from the nullopt of a
  // refusal.
  EXPECT_EQ(encoding.utf8_to_cp932(""), "");
  EXPECT_EQ(encoding.cp932_to_utf8("\x82"), std::nullopt);  // a lead byte alone
  // No code in 932: never a look-alike ("e" for "é") nor a question mark.
  EXPECT_EQ(encoding.utf8_to_cp932("caf\xC3\xA9"), std::nullopt);
  // A character outside the 16-bit range, which takes a surrogate pair in UTF-16, is refused like
  // any other that the code page lacks.
  EXPECT_EQ(encoding.utf8_to_cp932("\xF0\x9F\x98\x80"), std::nullopt);
  EXPECT_EQ(encoding.utf8_to_cp932("\xFF"), std::nullopt);  // not UTF-8
}

TEST(Win32SettingsStorage, WritesCodePage932AndUtf8WithAMarkOnlyWhenItMust) {
  EXPECT_EQ(settings_file_bytes(kPictureUtf8, win32_text_encoding()), kPictureCp932);
  // The expected literal is split after the mark because "c", "a" and "f" are hex digits and would
  // otherwise be read as part of the \xBF escape.
  EXPECT_EQ(settings_file_bytes("caf\xC3\xA9", win32_text_encoding()),
            "\xEF\xBB\xBF"
            "caf\xC3\xA9");
}

TEST(Win32SettingsStorage, TheCoreReadsBackWhatItWroteInEitherForm) {
  testing::TempFolder folder;
  SettingsStorage& storage = win32_settings_storage();
  // Only the path is built here: the folder 設定 does not exist yet, so the first write also has to
  // create it.
  const IniFile ini{folder.file("設定\\Tolvi.ini"), storage, win32_text_encoding()};
  // The first value fits code page 932 and the second does not, so the file changes form between
  // the rounds, and the second round starts by reading the form left by the first.
  for (const std::string picture_folder : {R"(C:\写真)", "C:\\caf\xC3\xA9"}) {
    SCOPED_TRACE(picture_folder);
    ASSERT_TRUE(Write_Ini(kIniSection, kKeyFolder, picture_folder, ini).ok);
    // Written with a leading space and read back below without it.
    ASSERT_TRUE(Write_Ini(kIniSection, kKeyInterval, " 30", ini).ok);
    EXPECT_EQ(Read_Ini(kIniSection, kKeyFolder, ini), picture_folder);
    EXPECT_EQ(Read_Ini(kIniSection, kKeyInterval, ini), "30");
  }
  // The last write had to be UTF-8; the first was code page 932.
  EXPECT_TRUE(file_bytes(ini.path).starts_with("\xEF\xBB\xBF"));
  // This replaces the one value that needed UTF-8, so the file can return to code page 932.
  ASSERT_TRUE(Write_Ini(kIniSection, kKeyFolder, R"(C:\写真)", ini).ok);
  const std::string bytes = file_bytes(ini.path);
  // The last write named only the folder key. Finding this text in code page 932 shows that the
  // entries it did not touch were converted along with it.
  EXPECT_NE(bytes.find(kIntervalCp932), std::string::npos);
  EXPECT_EQ(bytes.find(kIntervalUtf8), std::string::npos);
}

TEST(Win32SettingsStorage, AFailedReplaceLeavesTheFileAndSaysWhy) {
  testing::TempFolder folder;
  const std::string path = folder.write("Tolvi.ini", "[Section]\r\n");
  // A folder already bears the target's name, so no file can take its place and the replace has to
  // fail.
  std::filesystem::create_directory(std::filesystem::path(widen(folder.file("blocked"))));
  const FileWriteResult result = win32_settings_storage().replace_file(folder.file("blocked"), "x");
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(win32_settings_storage().read_file(path), "[Section]\r\n");
  EXPECT_EQ(win32_settings_storage().read_file(folder.file("missing.ini")), std::nullopt);
}

TEST(Win32SettingsStorage, AReplaceWaitsAMomentForAnotherProgramHoldingTheFile) {
  testing::TempFolder folder;
  const std::string path = folder.write("Tolvi.ini", "old");
  // Held without any sharing, as a scanner might: let go after 300 ms, or never.
  for (const bool let_go : {true, false}) {
    SCOPED_TRACE(let_go ? "let go" : "held");
    // Share mode 0 makes every other attempt to open the file fail until this handle is closed.
    HANDLE held = CreateFileW(widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Stays without a thread in the "held" round. In the other round it must be joined before the
    // end of the loop body, since destroying a joinable thread ends the program.
    std::thread release;
    if (let_go)
      release = std::thread([held] {
        Sleep(300);
        CloseHandle(held);
      });
    const ULONGLONG start = GetTickCount64();
    const FileWriteResult result = win32_settings_storage().replace_file(path, "new");
    const ULONGLONG took = GetTickCount64() - start;
    if (let_go) {
      // After the join the handle is surely closed, so the read below cannot meet the lock.
      release.join();
      EXPECT_TRUE(result.ok) << result.error;
      EXPECT_EQ(file_bytes(path), "new");
    } else {
      EXPECT_FALSE(result.ok);
      EXPECT_FALSE(result.error.empty());
      EXPECT_GE(took, 1000u);  // it tried for a second before it gave up
      // The handle must go before file_bytes, which could not open the file while it is held.
      CloseHandle(held);
      EXPECT_EQ(file_bytes(path), "new");
    }
  }
}

TEST(Win32SettingsStorage, OnlyAFileOfAtMostOneMebibyteIsRead) {
  testing::TempFolder folder;
  // 1 << 20 is 1,048,576 bytes, the largest size accepted; the second file is a single byte longer
  // and is refused.
  const std::string largest(std::size_t{1} << 20, 'x');
  const std::string at_most = folder.write("largest.ini", largest);
  const std::string too_large = folder.write("too-large.ini", largest + "x");
  EXPECT_EQ(win32_settings_storage().read_file(at_most), largest);
  EXPECT_EQ(win32_settings_storage().read_file(too_large), std::nullopt);
  EXPECT_EQ(win32_settings_storage().read_file(folder.path()), std::nullopt);  // a folder
  EXPECT_EQ(win32_settings_storage().read_file("NUL"), std::nullopt);          // a device
}

TEST(Win32SettingsLocation, IsBesideTheProgramWhenItsFolderCanBeWritten) {
  const std::string folder = program_folder();
  ASSERT_FALSE(folder.empty());
  // The expected path below holds only for a writable folder, so the test stops here if the tests
  // run from a read-only place.
  ASSERT_TRUE(folder_writable(folder));
  EXPECT_EQ(win32_settings_location().settings_path(), folder + "\\Tolvi.ini");
  EXPECT_FALSE(folder_writable(folder + "\\no such folder"));
}

}  // namespace
}  // namespace tolvi::win32
