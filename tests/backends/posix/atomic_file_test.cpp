// Replacing the settings file: links followed, read-only and foreign files left alone, a
// folder that refuses new files worked around, and kills that leave the old file or the
// new one and nothing else.
#include "backends/posix/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "backends/posix/iconv_text_encoding.h"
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
      if (name != "Tolvi.ini") EXPECT_TRUE(name.starts_with("Tolvi.ini.saving-")) << name;
    }
  }
  ASSERT_TRUE(Save_Settings("/a", first, 0, 10, ini_at(ini)).ok);
  EXPECT_EQ(entries(dir), (std::set<std::string>{"Tolvi.ini"}));
}

}  // namespace
}  // namespace tolvi
