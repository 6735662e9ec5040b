// The game file's lock: taken at once when free, waited for with a bound when held, given up
// when its holder lets go or dies, never left behind as a stale lock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/system/failure.h"
#include "platform/files/file_lock.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"
#include "support/scratch_files.h"

namespace tc {
namespace {

using test::FakeClock;
using test::FakeWaiter;
using test::ScopedEnv;
using test::ScratchDir;

int OpenFiles() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

class FileLockTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  FakeClock clock;
  FakeWaiter waiter{clock};
};

TEST_F(FileLockTest, FreeLockIsTakenAtOnceAndItsFileStays) {
  const int files = OpenFiles();
  {
    FileLock lock("comb.dat.lock", waiter, 5000);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(OpenFiles(), files + 2);  // the lock file and its directory
  }
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_TRUE(std::filesystem::exists("comb.dat.lock"));
  FileLock again("comb.dat.lock", waiter, 5000);
  EXPECT_TRUE(again.held());
  EXPECT_EQ(waiter.waits, 0);
}

TEST_F(FileLockTest, HeldLockIsWaitedForWithABoundThenCode90) {
  const FileLock holder("comb.dat.lock", waiter, 0);
  const int files = OpenFiles();
  for (int timeout : {5000, 1000, 30, 0}) {
    const long waits = waiter.waits, start = clock.Ms();
    try {
      FileLock("comb.dat.lock", waiter, timeout);
      ADD_FAILURE() << "taken while held";
    } catch (const PlatformFailure& f) {
      EXPECT_EQ(f.code(), kGameFileBusy);
    }
    // One sleep in the waiter for the whole bound; none for a bound of 0.
    EXPECT_EQ(waiter.waits - waits, timeout > 0 ? 1 : 0) << timeout;
    EXPECT_EQ(clock.Ms() - start, timeout);
    EXPECT_EQ(OpenFiles(), files) << "the failed try left its descriptor open";
  }
}

// The waiter sleeps in one poll() that the lock's release ends: no tries on a period.
TEST_F(FileLockTest, WaiterTakesTheLockOnceItsHolderLetsGo) {
  struct ReleasingWaiter : Waiter {
    std::optional<FileLock>* holder;
    PollWaiter poll;
    int polls = 0, timeout = 0;
    int Poll(std::vector<WaitFd>& fds, int timeout_ms) override {
      ++polls;
      timeout = timeout_ms;
      holder->reset();
      return poll.Poll(fds, timeout_ms);
    }
  };
  std::optional<FileLock> holder(std::in_place, "comb.dat.lock", waiter, 0);
  ReleasingWaiter releasing;
  releasing.holder = &holder;
  const int files = OpenFiles();
  {
    FileLock lock("comb.dat.lock", releasing, 60'000);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(releasing.polls, 1);
    EXPECT_GT(releasing.timeout, 59'000);
  }
  EXPECT_EQ(OpenFiles(), files - 2) << "the wait left a descriptor open";
}

// A clean-up that removes the lock file: a waiter handed the removed file locks the one now at
// the name, and a file removed while held lets no second holder in with a new one.
TEST_F(FileLockTest, RemovedLockFileLetsNoSecondHolderIn) {
  const auto locked_at_name = [] {
    const int fd = ::open("comb.dat.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
  };
  struct RemovingWaiter : Waiter {
    std::optional<FileLock>* holder;
    PollWaiter poll;
    int Poll(std::vector<WaitFd>& fds, int timeout_ms) override {
      std::filesystem::remove("comb.dat.lock");
      holder->reset();
      return poll.Poll(fds, timeout_ms);
    }
  };
  std::optional<FileLock> holder(std::in_place, "comb.dat.lock", waiter, 0);
  RemovingWaiter removing;
  removing.holder = &holder;
  FileLock lock("comb.dat.lock", removing, 60'000);
  EXPECT_TRUE(locked_at_name()) << "the lock is on a file no longer at the name";

  std::filesystem::remove("comb.dat.lock");
  EXPECT_THROW(FileLock("comb.dat.lock", waiter, 0), PlatformFailure);
}

TEST_F(FileLockTest, MovedLockIsHeldOnceAndReleasedOnce) {
  FileLock first("comb.dat.lock", waiter, 0);
  FileLock second = std::move(first);
  EXPECT_FALSE(first.held());
  EXPECT_TRUE(second.held());
  EXPECT_THROW(FileLock("comb.dat.lock", waiter, 0), PlatformFailure);
  second.Release();
  second.Release();
  EXPECT_TRUE(FileLock("comb.dat.lock", waiter, 0).held());
}

TEST_F(FileLockTest, LockOfAKilledHolderIsFreeAtOnce) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PollWaiter poll_waiter;
    FileLock lock("comb.dat.lock", poll_waiter, 0);
    char byte = 'x';
    (void)!::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_THROW(FileLock("comb.dat.lock", waiter, 0), PlatformFailure);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(FileLock("comb.dat.lock", waiter, 0).held());
}

TEST_F(FileLockTest, LockFileThatCannotBeOpenedGivesItsErrnoCode) {
  struct Case {
    const char* path;
    int code;
  };
  std::filesystem::create_directory("a_directory");
  for (const Case& c :
       {Case{"missing/comb.dat.lock", kFileNotFound}, Case{"", kBadFileNameOrNumber},
        Case{"a_directory", kPathFileAccessError}}) {
    try {
      FileLock(c.path, waiter, 5000);
      ADD_FAILURE() << c.path;
    } catch (const PlatformFailure& f) {
      EXPECT_EQ(f.code(), c.code) << c.path;
    }
  }
  EXPECT_EQ(waiter.waits, 0);
}

// A value that is no number of seconds from 0 to 3600 is the settings' error 64
// (settings_test.cpp), no longer the default.
TEST(LockTimeout, FiveSecondsUnlessTheSettingSaysOtherwise) {
  struct Case {
    const char* value;
    int ms;  // -1: error 64
  };
  for (const Case& c : {Case{"", 5000}, Case{"1", 1000}, Case{"0.25", 250}, Case{"0", 0},
                        Case{"-1", -1}, Case{"2s", -1}, Case{"99999", -1}}) {
    Settings s;
    s[SettingId::kLockTimeout] = c.value;
    try {
      EXPECT_EQ(LockWaitMs(s), c.ms) << c.value;
    } catch (const PlatformFailure& f) {
      EXPECT_EQ(c.ms, -1) << c.value;
      EXPECT_EQ(f.code(), kBadFileName) << c.value;
    }
  }
}

}  // namespace
}  // namespace tc
