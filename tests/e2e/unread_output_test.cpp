// A caller on standard input and output where the output is a pipe of its own, left blocking
// by the host, that nobody reads: the door's output fills it. The visit must not freeze: it
// ends a minute after the line stopped taking output (under libfaketime, sped up), and at once
// when the caller hangs up while the door waits for room.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "e2e/support/door_process.h"

namespace tc::e2e {
namespace {

class UnreadOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    KrobeCfg cfg;
    dir_.Write("krobe.cfg", cfg.Text());
    dir_.Write("DOOR.SYS", DoorSys().Text());
    CombDat comb;
    comb.tries = "-1";  // a redraw takes a try off a limited game
    dir_.Write("comb.dat", comb.Text());
  }
  void TearDown() override {
    for (int fd : {to_door_, from_door_, err_, pidfd_})
      if (fd >= 0) ::close(fd);
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The door with the caller's line on two pipes (TUMBLECREST_COM1=stdio), both blocking.
  void Start(std::vector<std::string> more_env) {
    int in[2], out[2], err[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    std::vector<std::string> args = {TC_BINARY, "krobe.cfg"}, env = DoorBaseEnvironment();
    env.push_back("TUMBLECREST_COM1=stdio");
    env.insert(env.end(), more_env.begin(), more_env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    to_door_ = in[1];
    from_door_ = out[0];
    err_ = err[0];
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    // Past the intro and its pause, then the screen asked for again and again: far more than
    // the pipe holds, even drawn by difference (each redraw goes whole, about 1 KiB, and the
    // caller's screen leaves at least every 4 KiB drawn).
    std::string keys = std::string("c\r\0\r\0", 5);
    for (int i = 0; i < 400; ++i) keys += std::string("r\r\0", 3);
    ASSERT_EQ(::write(to_door_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // True once the door sleeps with its output piled up in the pipe (it has far more to send
  // than the pipe holds, so it sleeps waiting for room), within a few seconds.
  bool WaitingForRoom() {
    const int capacity = ::fcntl(from_door_, F_GETPIPE_SZ);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      int queued = 0;
      if (::ioctl(from_door_, FIONREAD, &queued) == 0 && queued >= capacity / 2 && Sleeping())
        return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool Sleeping() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  }

  // The exit status once the door has ended, within 20 s; nullopt while it still runs.
  std::optional<int> WaitExit() {
    pollfd p{pidfd_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  DoorDir dir_;
  pid_t pid_ = -1;
  int to_door_ = -1, from_door_ = -1, err_ = -1, pidfd_ = -1;
  std::optional<int> status_;
};

// The caller neither reads nor types: the output waits for room as a modem's clear-to-send
// is waited for, and a minute without it ends the visit as a lost carrier (status 0), well
// before the inactivity limit's five minutes.
TEST_F(UnreadOutput, ACallerWhoStopsReadingEndsAtTheLinesLimit) {
  const std::string faketime = FindLibFaketime();
  ASSERT_FALSE(faketime.empty()) << "libfaketime not found (package faketime)";
  // The door's clocks and timeouts ten times as fast: its minute takes 6 s, its five minutes of
  // inactivity 30 s, so even a machine that stalls the door for seconds keeps them in order.
  ASSERT_NO_FATAL_FAILURE(Start({"LD_PRELOAD=" + faketime, "FAKETIME=+0 x10"}));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(WaitExit(), std::optional<int>(0)) << "the door froze";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
      << "not ended before the inactivity limit";
}

// The caller hangs up while the door waits for room on the full pipe: the lost carrier ends
// the visit at once, not at the line's limit.
TEST_F(UnreadOutput, AHangUpWhileTheDoorWaitsForRoomEndsTheVisitAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  ASSERT_TRUE(WaitingForRoom());
  ::close(to_door_);
  to_door_ = -1;
  EXPECT_EQ(WaitExit(), std::optional<int>(0)) << "the door went on waiting for room";
  EXPECT_FALSE(dir_.Exists("krobe.err"));
}

}  // namespace
}  // namespace tc::e2e
