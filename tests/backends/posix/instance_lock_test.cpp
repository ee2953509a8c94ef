// The per-user claim of a caption: held by another process until it ends,
// however it ends, and only in a folder that is the user's alone.
#include "backends/posix/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_folder.h"

namespace tolvi {
namespace {

constexpr const char* kCaption = "Tolviの設定";

class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  // A child that claims `caption`, says so through a pipe and then waits to be ended.
  pid_t claiming_child(const char* caption) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      InstanceLocks locks;
      const char ok = locks.claim(caption) ? 'y' : 'n';
      if (write(fds[1], &ok, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char answer = 0;
    const bool read_ok = read(fds[0], &answer, 1) == 1;
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(read_ok && answer == 'y');
    return pid;
  }

  testing::TempFolder runtime;
};

TEST_F(InstanceLock, AClaimOfAnotherProcessIsSeenUntilItIsKilled) {
  InstanceLocks locks;
  EXPECT_FALSE(locks.held_elsewhere(kCaption));
  const pid_t child = claiming_child(kCaption);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(locks.held_elsewhere(kCaption));
  EXPECT_FALSE(locks.held_elsewhere("Tolvi_AA"));  // one claim per caption
  EXPECT_FALSE(locks.claim(kCaption));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(locks.held_elsewhere(kCaption));
  EXPECT_TRUE(locks.claim(kCaption));
  // Our own claim is no other instance, and claiming again keeps it.
  EXPECT_FALSE(locks.held_elsewhere(kCaption));
  EXPECT_TRUE(locks.claim(kCaption));
}

TEST_F(InstanceLock, ALookThatFindsNoClaimLeavesNoneBehind) {
  InstanceLocks looker;
  EXPECT_FALSE(looker.held_elsewhere(kCaption));
  const pid_t child = claiming_child(kCaption);  // would fail if the look had kept the lock
  ASSERT_GT(child, 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Two starts looking at once (two previews started together): a look takes
// nothing, so neither is taken for a claim by the other.
TEST_F(InstanceLock, LooksOfAnotherProcessAreNoClaim) {
  constexpr int kLooks = 20000;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(1);
    InstanceLocks locks;
    int seen = 0;
    for (int i = 0; i < kLooks; ++i) seen += locks.held_elsewhere(kCaption);
    _exit(seen == 0 ? 0 : 2);
  }
  ASSERT_GT(child, 0);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  InstanceLocks looker;
  int seen = 0;
  for (int i = 0; i < kLooks; ++i) seen += looker.held_elsewhere(kCaption);
  EXPECT_EQ(seen, 0);
  int status = -1;
  waitpid(child, &status, 0);
  close(go[0]);
  close(go[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw a claim";
}

TEST_F(InstanceLock, TheFolderIsTheRuntimeFoldersOwnElseOneInTmpOfTheUsersOwn) {
  const std::optional<std::string> folder = instance_lock_folder(runtime.path().c_str());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, runtime.path() + "/tolvi");
  struct stat info {};
  ASSERT_EQ(lstat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string fallback = "/tmp/tolvi-" + std::to_string(geteuid());
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    EXPECT_EQ(instance_lock_folder(unusable), fallback);
  }
}

TEST_F(InstanceLock, AFolderOthersMayWriteOrALinkGivesNoClaimAndBlocksNothing) {
  const std::string shared = runtime.path() + "/tolvi";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  chmod(shared.c_str(), 0777);
  EXPECT_FALSE(instance_lock_folder(runtime.path().c_str()).has_value());
  rmdir(shared.c_str());
  const std::string elsewhere = runtime.path() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), shared.c_str()), 0);
  EXPECT_FALSE(instance_lock_folder(runtime.path().c_str()).has_value());
  InstanceLocks locks;
  EXPECT_TRUE(locks.claim(kCaption));
  EXPECT_FALSE(locks.held_elsewhere(kCaption));
}

}  // namespace
}  // namespace tolvi
