// A caller who stops reading: the door's output fills the line (a socket with a small buffer,
// as a slow modem or a stalled client leaves it), the door waits for clear-to-send, and the
// moment the caller reads again what it asked for arrives at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/support/hosts_visit.h"

namespace tc::e2e {
namespace {

using Clock = std::chrono::steady_clock;

size_t Count(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SlowCaller : public HostVisit {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    // The least the kernel allows: a few screens fill it.
    const int small = 1;
    ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    comb_.tries = "-1";  // a redraw takes a try off a limited game
    cfg_.host_version = "32";
    cfg_.drop_file = "DOOR32.SYS";
    dir_.Write("krobe.cfg", cfg_.Text());
    dir_.Write("comb.dat", comb_.Text());
    std::string door32;
    for (const char* line :
         {"2", "5", "38400", "Node BBS 1.2", "17", "Joseph Real", "Joe", "100", "45", "1", "7"})
      door32 += std::string(line) + "\n";
    dir_.Write("DOOR32.SYS", door32);
  }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

  // The door with its end of the socket inherited at descriptor 5, the rest on /dev/null.
  void StartDoor() {
    std::vector<std::string> env = DoorBaseEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) ::dup2(null, fd);
      ::dup2(fds_[0], 5);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      char* argv[] = {const_cast<char*>(TC_BINARY), const_cast<char*>("krobe.cfg"), nullptr};
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(fds_[0]);
    fds_[0] = -1;
    door_.Reset(pid);
  }

  // Reads what the door sent until `done` holds of it all, or `deadline` passes.
  bool ReadUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds deadline = kDeadline) {
    const auto end = Clock::now() + deadline;
    while (!done(got_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fds_[1], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fds_[1], buf, sizeof buf);
      if (n <= 0) return false;
      got_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(fds_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  int fds_[2] = {-1, -1};  // the door's end, the caller's end
  Child door_;
  std::string got_;
};

TEST_F(SlowCaller, EveryScreenArrivesAtOnceWhenTheCallerReadsAgain) {
  constexpr int kRedraws = 12;
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  ASSERT_TRUE(ReadUntil([](const std::string& s) {
    return s.find(kIntroPrompt) != std::string::npos;
  })) << got_;
  Type("c\r\0");
  ASSERT_TRUE(ReadUntil([](const std::string& s) { return s.find("to continue...") != std::string::npos; }))
      << got_;
  Type(std::string("\r\0", 2));
  ASSERT_TRUE(ReadUntil([](const std::string& s) { return Count(s, kGamePrompt) == 1; })) << got_;

  // The caller asks for the screen again and again, and stops reading for two seconds.
  std::string redraws;
  for (int i = 0; i < kRedraws; ++i) redraws += std::string("r\r\0", 3);
  Type(redraws);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int queued = 0;
  ASSERT_EQ(::ioctl(fds_[1], FIONREAD, &queued), 0);
  const size_t before = got_.size();

  const auto start = Clock::now();
  // Redraws typed ahead are drawn as their sum: one whole screen, once the line takes bytes
  // again.
  const bool all =
      ReadUntil([&](const std::string& s) { return Count(s, kGamePrompt) == 2; },
                std::chrono::seconds(5));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ASSERT_TRUE(all) << Count(got_, kGamePrompt) - 1 << " of 1 screen\n"
                   << got_.substr(got_.size() - std::min<size_t>(got_.size(), 3000));
  // (Redraws typed ahead leave as one screen, which the line holds whole: it no longer fills.)
  EXPECT_LE(static_cast<size_t>(queued), got_.size() - before);
  EXPECT_LE(took, 100) << "the screens came " << took << " ms after the caller read again";
}

}  // namespace
}  // namespace tc::e2e
