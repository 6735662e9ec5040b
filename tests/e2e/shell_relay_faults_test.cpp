// The relay between the sysop's terminal and the shell's terminal when things change under it:
// the sysop's terminal closed while the shell writes without pause, and the window's size
// changed while the shell runs. The door must neither spin nor lose the change; its CPU time is
// read from /proc (its own, without the shell's), not guessed from the wall clock.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_visit.h"
#include "e2e/support/local_shell_visit.h"

namespace tc::e2e {
namespace {

// The user and system CPU time of `pid` itself, in milliseconds (a zombie's too).
long CpuMs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state (3), ppid ... utime (14), stime (15).
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) stime = std::stol(field);
  }
  return (utime + stime) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// The first child of `pid` (the sysop's shell); -1 when it has none.
pid_t FirstChild(pid_t pid) {
  std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                     "/children");
  pid_t child = -1;
  list >> child;
  return child;
}

// Waits up to 10 s for `pid` to end, without reaping it; true when it has.
bool Ends(pid_t pid) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return ::kill(pid, 0) != 0;
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, 10000) == 1;
  ::close(fd);
  return ended;
}

class ShellRelayFaults : public LocalShellVisit {
 protected:
  // A local visit on the sysop's terminal, the shell started and at its prompt.
  PtyProgram& StartShell() {
    PtyProgram& door = StartLocalDoor();
    const Screen& s = door.screen();
    EXPECT_TRUE(Prompting(s, kIntroPrompt));
    door.Type(keys::AltD());
    EXPECT_TRUE(Until([&] { return s.Shows("tc-shell> "); }, "the shell's prompt"));
    return door;
  }
};

TEST_F(ShellRelayFaults, TerminalClosedWhileTheShellWritesEndsTheShellWithoutSpinning) {
  PtyProgram& door = StartShell();
  const pid_t pid = door.child().pid();
  const pid_t shell = FirstChild(pid);
  ASSERT_GT(shell, 0);
  door.Type("yes\r");
  ASSERT_TRUE(Until([&] { return door.terminal().got().find("y\r\ny\r\ny\r\n") != std::string::npos; },
                    "the shell writing"));
  const long before = CpuMs(pid);
  door.terminal().Close();  // the sysop's terminal goes away mid-output

  ASSERT_TRUE(Ends(pid)) << "the door is still running";
  const long spent = CpuMs(pid) - before;
  EXPECT_LT(spent, 300) << "the door spent " << spent << " ms of CPU after the terminal closed";
  EXPECT_TRUE(Ends(shell)) << "the shell is still running";
  EXPECT_TRUE(door.child().Reap());
}

TEST_F(ShellRelayFaults, WindowSizeChangesReachTheShellWithoutSpinning) {
  PtyProgram& door = StartShell();
  const pid_t pid = door.child().pid();
  const Screen& s = door.screen();
  const struct {
    unsigned short rows, cols;
  } sizes[] = {{30, 100}, {20, 60}, {24, 90}, {25, 80}};
  int n = 0;
  for (const auto& size : sizes) {
    const winsize w{size.rows, size.cols, 0, 0};
    ASSERT_EQ(::ioctl(door.terminal().fd(), TIOCSWINSZ, &w), 0);
    // The sysop's terminal itself changes size; the screen model keeps 80 by 25.
    const std::string mark = "size" + std::to_string(++n) + ":";
    door.Type("echo " + mark + "$(stty size)\r");
    const std::string expected = mark + std::to_string(size.rows) + " " + std::to_string(size.cols);
    ASSERT_TRUE(Until([&] { return door.terminal().got().find(expected) != std::string::npos; },
                      expected));
  }
  // Half a second in which the shell only sleeps: a door that spins on a change already passed
  // on spends it all.
  const long before = CpuMs(pid);
  door.Type("sleep 0.5; echo slept-\"\"well\r");
  ASSERT_TRUE(Until([&] { return door.terminal().got().find("slept-well") != std::string::npos; },
                    "the end of the sleep"));
  const long spent = CpuMs(pid) - before;
  EXPECT_LT(spent, 150) << "the door spent " << spent << " ms of CPU while the shell slept";
  door.Type("exit\r");
  EXPECT_TRUE(Until([&] { return s.Shows("Sysop has returned from DOS"); }, "the door again"));
  door.Type(keys::F(10));
  EXPECT_TRUE(Exits(door.child(), 0));
}

}  // namespace
}  // namespace tc::e2e
