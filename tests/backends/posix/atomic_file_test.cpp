// Replacing the settings file: links followed, read-only and foreign files left alone, a
// folder that refuses new files worked around, and kills that leave the old file or the
// new one and nothing else.
#include "backends/posix/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "backends/posix/iconv_text_encoding.h"
#include "backends/posix/in_place_rewrite.h"
#include "startup/settings_file.h"
#include "support/temp_folder.h"

namespace tolvi {
namespace {

namespace fs = std::filesystem;
using tolvi::testing::TempFolder;

constexpr uid_t kNobody = 65534;

// What a replacement reports: empty when it went, else the failure's text.
std::string failure(const FileWriteResult& result) {
  return result.ok ? std::string() : result.error;
}

IniFile ini_at(const std::string& path) {
  return {path, posix_settings_storage(), iconv_text_encoding()};
}

std::set<std::string> entries(const TempFolder& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs `body` in a child process without the privileges of root (as nobody when the
// tests run as root); its result is the child's exit status.
int run_unprivileged(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplaceFile, ALinkIsFollowedAndItsTargetReplaced) {
  TempFolder dir;
  fs::create_directory(dir.file("real"));
  dir.write("real/settings.ini", "old");
  fs::create_symlink("real/settings.ini", dir.file("middle.ini"));  // relative
  fs::create_symlink(dir.file("middle.ini"), dir.file("Tolvi.ini"));
  EXPECT_EQ(failure(replace_file(dir.file("Tolvi.ini"), "new")), "");
  EXPECT_EQ(dir.read("real/settings.ini"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.file("Tolvi.ini")));
  EXPECT_TRUE(fs::is_symlink(dir.file("middle.ini")));

  fs::create_symlink("made.ini", dir.file("dangling.ini"));  // its target is made
  EXPECT_EQ(failure(replace_file(dir.file("dangling.ini"), "made")), "");
  EXPECT_EQ(dir.read("made.ini"), "made");
  EXPECT_TRUE(fs::is_symlink(dir.file("dangling.ini")));

  fs::create_symlink(dir.file("loop.ini"), dir.file("loop.ini"));
  EXPECT_EQ(failure(replace_file(dir.file("loop.ini"), "x")), "Too many levels of symbolic links");
}

TEST(ReplaceFile, AReadOnlyFileIsNotReplacedAndTheSaveSaysWhy) {
  TempFolder dir;
  const std::string ini = dir.write("Tolvi.ini", "[Section]\nk=1\n", 0444);
  EXPECT_EQ(failure(replace_file(ini, "new")), "Permission denied");
  EXPECT_EQ(failure(Save_Settings("/x", Settings{}, 0, 10, ini_at(ini))), "Permission denied");
  EXPECT_EQ(dir.read("Tolvi.ini"), "[Section]\nk=1\n");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"Tolvi.ini"}));
}

TEST(ReplaceFile, WhereTheFolderRefusesANewFileAWritableFileIsRewrittenInPlace) {
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const std::string writable = dir.write("Tolvi.ini", "old old old", 0666);
  const std::string foreign = dir.write("theirs.ini", "theirs", 0644);
  const bool as_root = geteuid() == 0;
  if (!as_root) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  const int status = run_unprivileged([&] {
    int failures = 0;
    if (!replace_file(writable, "new").ok) failures |= 1;
    // Root's file is foreign to nobody: it may not be written, so it is not replaced.
    if (as_root && failure(replace_file(foreign, "mine")) != "Permission denied") failures |= 2;
    if (failure(replace_file(dir.file("fresh.ini"), "x")) != "Permission denied") failures |= 4;
    return failures;
  });
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("Tolvi.ini"), "new");
  EXPECT_EQ(dir.read("theirs.ini"), "theirs");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"Tolvi.ini", "theirs.ini"}));
}

TEST(ReplaceFile, KillsDuringSavesLeaveTheOldOrTheNewValuesAndNoTemporaryFileOutlivesASave) {
  constexpr int kKills = 40;
  TempFolder dir;
  const std::string ini = dir.file("Tolvi.ini");
  Settings first, second;
  second.Order_Mode = 1;
  second.Kind_On = {1, 1, 0, 0};
  ASSERT_TRUE(Save_Settings("/b", second, 255, 60, ini_at(ini)).ok);
  const std::string new_text = dir.read("Tolvi.ini");
  ASSERT_TRUE(Save_Settings("/a", first, 0, 10, ini_at(ini)).ok);
  const std::string old_text = dir.read("Tolvi.ini");
  std::mt19937 random(12);
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    const pid_t saver = fork();
    if (saver == 0) {
      for (int i = 0;; ++i) {
        Save_Settings(i % 2 ? "/a" : "/b", i % 2 ? first : second, i % 2 ? 0 : 255, i % 2 ? 10 : 60,
                      ini_at(ini));
      }
    }
    usleep(200 + random() % 3000);
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    const std::string text = dir.read("Tolvi.ini");
    ASSERT_TRUE(text == old_text || text == new_text) << "after kill " << kill_number << ":\n"
                                                      << text;
    for (const std::string& name : entries(dir)) {
      if (name != "Tolvi.ini") {
        EXPECT_TRUE(name.starts_with("Tolvi.ini.saving-")) << name;
      }
    }
  }
  ASSERT_TRUE(Save_Settings("/a", first, 0, 10, ini_at(ini)).ok);
  EXPECT_EQ(entries(dir), (std::set<std::string>{"Tolvi.ini"}));
}

TEST(ReadSettingsFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
  TempFolder dir;
  const std::string fifo = dir.file("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.file("zero.ini"));
  fs::create_symlink(fifo, dir.file("to-fifo.ini"));
  fs::create_directory(dir.file("folder.ini"));
  const std::string large(kMaxSettingsFileBytes, 'x');
  dir.write("largest.ini", large);
  dir.write("too-large.ini", large + "x");
  dir.write("sparse.ini", "");
  ASSERT_EQ(truncate(dir.file("sparse.ini").c_str(), off_t{1} << 40), 0);
  SettingsStorage& storage = posix_settings_storage();
  for (const char* name : {"fifo.ini", "zero.ini", "to-fifo.ini", "folder.ini", "too-large.ini",
                           "sparse.ini", "missing.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(storage.read_file(dir.file(name)), std::nullopt);  // at once, never waiting
  }
  EXPECT_EQ(storage.read_file(dir.file("largest.ini")), large);
}

// Every state a kill can leave an in-place rewrite in, byte by byte: during the record's
// write, during the new text's write over the start, before the cut. Each reads as the
// old text or the new one; and the next rewrite starts from what it reads.
TEST(InPlaceRewrite, AFileKilledAtAnyByteReadsAsTheOldTextOrTheNew) {
  const std::string shorter = "[Section]\nk=1\n";
  const std::string longer = "[Section]\nk=22222\n[Other]\nlong=" + std::string(300, 'v') + "\n";
  for (const auto& [old_text, new_text] :
       {std::pair{shorter, longer}, std::pair{longer, shorter}, std::pair{shorter, shorter}}) {
    const std::string record = rewrite_record(new_text, old_text.size());
    const std::string whole = old_text + record;
    for (std::size_t k = 0; k <= record.size(); ++k) {
      const std::string file = old_text + record.substr(0, k);
      const auto text = settings_text(file, kMaxSettingsFileBytes);
      ASSERT_TRUE(text && (*text == old_text || (k == record.size() && *text == new_text)))
          << "record cut after " << k << " bytes";
    }
    for (std::size_t k = 0; k <= new_text.size(); ++k) {
      const std::string file = new_text.substr(0, k) + whole.substr(k);
      ASSERT_EQ(settings_text(file, kMaxSettingsFileBytes), new_text) << "over the start: " << k;
    }
  }
}

TEST(InPlaceRewrite, KillsDuringRewritesOfALargeFileLeaveTheOldOrTheNewText) {
  constexpr int kKills = 40;
  TempFolder dir;
  const std::string ini = dir.file("Tolvi.ini");
  // Our section first, then half a mebibyte of numbered lines of someone else's: each
  // save takes a while, and the two texts differ all along their length.
  std::string other = "[Other]\n";
  for (int line = 0; other.size() < 512 * 1024; ++line)
    other += "line" + std::to_string(line) + "\n";
  dir.write("Tolvi.ini", "[Section]\n" + other);
  Settings first, second;
  second.Order_Mode = 1;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Save_Settings("/b", second, 255, 60, ini_at(ini)).ok);
  const std::string new_text = dir.read("Tolvi.ini");
  ASSERT_TRUE(Save_Settings("/a", first, 0, 10, ini_at(ini)).ok);
  const std::string old_text = dir.read("Tolvi.ini");
  // Kills land anywhere in the first few saves.
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count() /
                       2;
  const auto kill_within_us = static_cast<unsigned>(std::max<int64_t>(4 * save_us, 1000));
  // The folder refuses nobody a new file; the file is everyone's.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  chmod(ini.c_str(), 0666);
  const bool as_root = geteuid() == 0;
  if (!as_root) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
  std::mt19937 random(7);
  int torn = 0;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    const pid_t saver = fork();
    if (saver == 0) {
      if (as_root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
      for (int i = 0;; ++i) {
        Save_Settings(i % 2 ? "/a" : "/b", i % 2 ? first : second, i % 2 ? 0 : 255, i % 2 ? 10 : 60,
                      ini_at(ini));
      }
    }
    usleep(random() % kill_within_us);
    kill(saver, SIGKILL);
    waitpid(saver, nullptr, 0);
    const std::optional<std::string> text = posix_settings_storage().read_file(ini);
    if (!text || (*text != old_text && *text != new_text)) ++torn;
  }
  EXPECT_EQ(torn, 0) << "of " << kKills << " kills";
  const int status =
      run_unprivileged([&] { return Save_Settings("/a", first, 0, 10, ini_at(ini)).ok ? 0 : 1; });
  fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(dir.read("Tolvi.ini"), old_text);  // the rewrite leaves the plain text
  EXPECT_EQ(entries(dir), (std::set<std::string>{"Tolvi.ini"}));
}

}  // namespace
}  // namespace tolvi
