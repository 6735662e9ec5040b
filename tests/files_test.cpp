// Files with the door's failure codes: opening for reading, the atomic replace and the
// one-write append.
#include "platform/files/files.h"

#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/system/failure.h"
#include "platform/files/directory_check.h"
#include "platform/files/file_lock.h"
#include "platform/files/lock_file_open.h"
#include "platform/system/waiter.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode;
}

// While it lives, no file may grow past 16 bytes: a longer write fails (EFBIG), as on a full
// disk, and this works for root too.
class SmallFileSizeLimit {
 public:
  SmallFileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved_;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~SmallFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  SmallFileSizeLimit(const SmallFileSizeLimit&) = delete;
  SmallFileSizeLimit& operator=(const SmallFileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  sighandler_t old_handler_;
};

class FilesTest : public testing::Test {
 protected:
  FilesTest() {
    std::string pattern = (fs::temp_directory_path() / "tc-files-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~FilesTest() override {
    ::chmod(dir_.c_str(), 0700);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static int CodeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const PlatformFailure& e) {
      return e.code();
    }
    return 0;
  }

  fs::path dir_;
};

TEST_F(FilesTest, OpeningForReadingFailsWithTheDoorsCodes) {
  struct Case {
    const char* what;
    std::string path;
    int code;
  };
  const Case cases[] = {
      {"empty name", "", kBadFileNameOrNumber},
      {"NUL in the name", std::string("krobe\0.cfg", 10), kBadFileName},
      {"path too long", std::string(PATH_MAX + 10, 'a'), kBadFileName},
      {"name too long", Path(std::string(NAME_MAX + 1, 'n')), kBadFileName},
      {"missing file", Path("krobe.cfg"), kFileNotFound},
      {"missing directory", Path("nodes/node1.cfg"), kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { InputFile::Open(c.path); }), c.code) << c.what;
  }
}

TEST_F(FilesTest, AFileIsReadWhole) {
  std::ofstream(Path("comb.dat"), std::ios::binary) << std::string("5\r\n\0x", 5);
  InputFile f = InputFile::Open(Path("comb.dat"));
  std::string bytes;
  while (!f.AtEnd()) bytes += static_cast<char>(f.Get());
  EXPECT_EQ(bytes, std::string("5\r\n\0x", 5));
}

TEST_F(FilesTest, ReplaceLeavesOnlyTheNewFile) {
  ReplaceFile(Path("comb.dat"), "first\r\n");
  ReplaceFile(Path("comb.dat"), "second\r\n");
  EXPECT_EQ(Contents(Path("comb.dat")), "second\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"comb.dat"});
  EXPECT_EQ(CodeOf([&] { ReplaceFile(Path("gone/comb.dat"), "x"); }), kPathNotFound);
  EXPECT_EQ(CodeOf([&] { ReplaceFile("", "x"); }), kBadFileNameOrNumber);
}

// The temporary of a writer that was killed before its rename is removed by the next writer;
// that of a writer still running is not.
TEST_F(FilesTest, ReplaceRemovesTemporariesOfWritersThatAreGone) {
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::ofstream(Path("comb.dat.new-" + std::to_string(gone))) << "half";
  std::ofstream(Path("comb.dat.new-1")) << "init is alive";
  std::ofstream(Path("krobe.log.new-" + std::to_string(gone))) << "another file's";
  ReplaceFile(Path("comb.dat"), "whole\r\n");
  EXPECT_EQ(Names(), (std::set<std::string>{"comb.dat", "comb.dat.new-1",
                                            "krobe.log.new-" + std::to_string(gone)}));
}

// A write that fails half way (here: past the file size limit, which works as root too) keeps
// the old file and leaves no temporary file beside it.
TEST_F(FilesTest, AFailedReplaceKeepsTheOldFile) {
  ReplaceFile(Path("comb.dat"), "old\r\n");
  const int code = CodeOf([&] {
    SmallFileSizeLimit limit;
    ReplaceFile(Path("comb.dat"), std::string(100, 'n'));
  });
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(Contents(Path("comb.dat")), "old\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"comb.dat"});
}

// The code `attempt` gives, tried as a user without privileges: root may write in any
// directory, so there a forked child gives up root for the unprivileged user 65534 (and checks
// that it cannot take root back) before it tries. Exit status 255 says the drop failed.
int CodeAsUnprivileged(const std::function<int()>& attempt) {
  if (::geteuid() != 0) return attempt();
  const pid_t pid = ::fork();
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                         ::setuid(kNobody) == 0 && ::geteuid() == kNobody &&
                         ::getegid() == kNobody && ::setuid(0) != 0;
    ::_exit(dropped ? attempt() & 0xff : 255);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(FilesTest, AReplaceInAReadOnlyDirectoryKeepsTheOldFile) {
  ReplaceFile(Path("comb.dat"), "old\r\n");
  // The directory is the unprivileged user's own, and read-only to it.
  if (::geteuid() == 0) ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  EXPECT_EQ(
      CodeAsUnprivileged([&] { return CodeOf([&] { ReplaceFile(Path("comb.dat"), "new\r\n"); }); }),
      kPermissionDenied);
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(Contents(Path("comb.dat")), "old\r\n");
  EXPECT_EQ(Names(), std::set<std::string>{"comb.dat"});
}

// Why a file could not be written at a path, asked before it is needed: the directory is
// missing, no directory, or not writable for this user (tried without privileges).
TEST_F(FilesTest, DirectoryProblemNamesTheDirectoryAndWhy) {
  ReplaceFile(Path("plain"), "");
  fs::create_directory(dir_ / "open");
  fs::create_directory(dir_ / "shut");
  for (const char* own : {"open", "shut"}) {
    if (::geteuid() == 0) ASSERT_EQ(::chown((dir_ / own).c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod((dir_ / "shut").c_str(), 0500), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);  // the unprivileged user may look inside
  const struct {
    std::string path, problem;
  } cases[] = {
      {Path("gone/winner.ans"), "the directory " + Path("gone") + " does not exist"},
      {Path("plain/winner.ans"), Path("plain") + " is not a directory"},
      {Path("shut/winner.ans"), "the directory " + Path("shut") + " is not writable"},
      {Path("open/winner.ans"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The answer comes back through a pipe from the unprivileged child.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int status = CodeAsUnprivileged([&] {
      const std::string problem = DirectoryProblem(c.path);
      return ::write(fds[1], problem.data(), problem.size()) == static_cast<ssize_t>(problem.size())
                 ? 0
                 : 1;
    });
    ::close(fds[1]);
    char buf[512];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), c.problem);
  }
}

TEST_F(FilesTest, AppendCreatesAndThenAdds) {
  AppendToFile(Path("krobe.log"), "one\r\n");
  AppendToFile(Path("krobe.log"), "two\r\n");
  EXPECT_EQ(Contents(Path("krobe.log")), "one\r\ntwo\r\n");
  EXPECT_EQ(CodeOf([&] { AppendToFile(Path("logs/krobe.log"), "x"); }), kPathNotFound);
}

// An entry that does not fit is taken back whole, so the log holds only whole entries.
TEST_F(FilesTest, AShortAppendIsTakenBack) {
  AppendToFile(Path("krobe.log"), "one\r\n");
  const int code = CodeOf([&] {
    SmallFileSizeLimit limit;
    AppendToFile(Path("krobe.log"), std::string(40, 'x'));
  });
  EXPECT_EQ(code, kDiskFull);
  EXPECT_EQ(Contents(Path("krobe.log")), "one\r\n");
}

// A neighbour who shares the directory plants a link or a file at the name a writer would use
// for its temporary (pid-based, as `ps` shows it), at the lock file, or at the file itself: the
// file the link points to is never written, created or truncated.
TEST_F(FilesTest, NothingPlantedInTheDirectoryIsWrittenThrough) {
  const std::string victim = Path("private");
  const std::string guessed = Path("comb.dat.new-" + std::to_string(::getpid()));
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"link at the temporary", [&] { fs::create_symlink(victim, guessed); }},
      {"file at the temporary", [&] { std::ofstream(guessed) << "planted"; }},
      {"link at the file", [&] { fs::create_symlink(victim, Path("comb.dat")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
    std::ofstream(victim) << "secret";
    ::chmod(victim.c_str(), 0600);
    c.plant();
    ReplaceFile(Path("comb.dat"), "game\r\n");
    EXPECT_EQ(Contents(victim), "secret");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("comb.dat"))));
    EXPECT_EQ(Contents(Path("comb.dat")), "game\r\n");
  }
}

TEST_F(FilesTest, ALinkOrOtherFileAtTheLockFileIsRefused) {
  PollWaiter waiter;
  const std::string lock = Path("comb.dat.lock");
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"link to a file", [&] { fs::create_symlink(Path("private"), lock); }},
      {"link to nothing yet", [&] { fs::create_symlink(Path("created"), lock); }},
      {"FIFO", [&] { ::mkfifo(lock.c_str(), 0666); }},
      {"directory", [&] { fs::create_directory(lock); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    std::ofstream(Path("private")) << "secret";
    c.plant();
    EXPECT_EQ(CodeOf([&] { FileLock held(lock, waiter, 0); }), kPathFileAccessError);
    EXPECT_EQ(Contents(Path("private")), "secret");
    EXPECT_FALSE(fs::exists(Path("created")));
  }
}

// What opening the lock file would do, told without opening it (as --check asks), is what the
// lock then does; an open that may not create makes nothing.
TEST_F(FilesTest, WhatOpeningTheLockFileWouldDoIsWhatTheLockDoes) {
  PollWaiter waiter;
  const std::string lock = Path("comb.dat.lock");
  struct Case {
    const char* what;
    std::function<void()> plant;
    LockFileOpening opening;
    int code;  // of the lock's failure; 0: the lock is taken
  } cases[] = {
      {"nothing", [] {}, LockFileOpening::kCreate, 0},
      {"file", [&] { std::ofstream(lock) << ""; }, LockFileOpening::kOpen, 0},
      {"link to a file", [&] { fs::create_symlink(Path("private"), lock); },
       LockFileOpening::kRefuseLink, kPathFileAccessError},
      {"link to nothing yet", [&] { fs::create_symlink(Path("created"), lock); },
       LockFileOpening::kRefuseLink, kPathFileAccessError},
      {"FIFO", [&] { ::mkfifo(lock.c_str(), 0666); }, LockFileOpening::kRefuseOther,
       kPathFileAccessError},
      {"directory", [&] { fs::create_directory(lock); }, LockFileOpening::kRefuseOther,
       kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    std::ofstream(Path("private")) << "secret";
    c.plant();
    EXPECT_EQ(LockFileOpeningAt(lock), c.opening);
    const bool refused = c.opening == LockFileOpening::kRefuseLink ||
                         c.opening == LockFileOpening::kRefuseOther;
    // Opened without creating, as --check opens it.
    int fd = -1;
    const int code = CodeOf([&] { fd = OpenLockFile(lock, false); });
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(code, refused ? c.code : 0);
    EXPECT_EQ(fd >= 0, c.opening == LockFileOpening::kOpen);
    EXPECT_EQ(fs::exists(fs::symlink_status(lock)), c.opening != LockFileOpening::kCreate);
    if (refused) {
      try {
        FileLock held(lock, waiter, 0);
        ADD_FAILURE() << "the lock was taken";
      } catch (const PlatformFailure& failure) {
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.what(), std::string(LockFileRefusal(lock, c.opening).what()));
      }
    } else {
      EXPECT_EQ(CodeOf([&] { FileLock held(lock, waiter, 0); }), 0);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
    EXPECT_EQ(Contents(Path("private")), "secret");
    EXPECT_FALSE(fs::exists(Path("created")));
  }
}

TEST_F(FilesTest, AReplaceKeepsTheModeAndAReadOnlyFileStays) {
  for (mode_t mode : {0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    std::ofstream(Path("comb.dat")) << "old";
    ASSERT_EQ(::chmod(Path("comb.dat").c_str(), mode), 0);
    ReplaceFile(Path("comb.dat"), "new");
    struct stat st;
    ASSERT_EQ(::stat(Path("comb.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(Contents(Path("comb.dat")), "new");
  }
  // The bits decide, for root too.
  ASSERT_EQ(::chmod(Path("comb.dat").c_str(), 0444), 0);
  EXPECT_EQ(CodeOf([&] { ReplaceFile(Path("comb.dat"), "newer"); }), kPermissionDenied);
  EXPECT_EQ(Contents(Path("comb.dat")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"comb.dat"});
}

// Only regular files are read, none of them can hold up the open, and a file or line past the
// bounds is refused before it has been read whole.
TEST_F(FilesTest, OnlyBoundedRegularFilesAreRead) {
  ::mkfifo(Path("fifo").c_str(), 0666);
  fs::create_symlink("/dev/zero", Path("zero-link"));
  fs::create_directory(Path("dir"));
  std::ofstream(Path("big")) << std::string(kMostFileBytes + 1, '\n');
  std::ofstream(Path("long")) << std::string(kMostLineBytes + 1, 'x') << "\r\n";
  std::ofstream(Path("at-bounds")) << std::string(kMostLineBytes, 'x') << "\r\n"
                                   << std::string(kMostFileBytes - kMostLineBytes - 2, '\n');
  // Sparse: a gigabyte long, nothing of it on disk.
  std::ofstream(Path("huge")).close();
  ASSERT_EQ(::truncate(Path("huge").c_str(), 1L << 30), 0);
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {"/dev/zero", kPathFileAccessError},  {Path("zero-link"), kPathFileAccessError},
      {Path("fifo"), kPathFileAccessError}, {Path("dir"), kPathFileAccessError},
      {Path("big"), kInputTooLarge},        {Path("long"), kInputTooLarge},
      {Path("huge"), kInputTooLarge},       {Path("at-bounds"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf([&] { InputFile::Open(c.path); }), c.code) << c.path;
  }
}

// The bulletins and the log may be links the sysop made on purpose: the file each leads to is
// replaced, keeping its mode, and the link stays.
TEST_F(FilesTest, AFollowingReplaceWritesWhereTheLinkLeads) {
  fs::create_directory(Path("bbs"));
  std::ofstream(Path("bbs/bull1.ans")) << "old";
  ::chmod(Path("bbs/bull1.ans").c_str(), 0640);
  fs::create_symlink("bbs/bull1.ans", Path("winner.ans"));  // relative
  fs::create_symlink(Path("winner.ans"), Path("chain.ans"));
  fs::create_symlink(Path("bbs/bull2.asc"), Path("winner.asc"));  // nothing there yet
  ReplaceFile(Path("chain.ans"), "new", AtLink::kFollow);
  ReplaceFile(Path("winner.asc"), "plain", AtLink::kFollow);
  EXPECT_EQ(Contents(Path("bbs/bull1.ans")), "new");
  EXPECT_EQ(ModeOf(Path("bbs/bull1.ans")) & 0777, 0640u);
  EXPECT_EQ(Contents(Path("bbs/bull2.asc")), "plain");
  for (const char* link : {"winner.ans", "chain.ans", "winner.asc"}) {
    EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
  }
  fs::create_symlink(Path("loop"), Path("loop"));
  EXPECT_NE(CodeOf([&] { ReplaceFile(Path("loop"), "x", AtLink::kFollow); }), 0);
}

}  // namespace
}  // namespace tc
