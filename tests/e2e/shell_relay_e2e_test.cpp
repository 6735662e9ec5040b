// The sysop's shell on a terminal of the door's own, relayed to the sysop's terminal: in a local
// visit the door's terminal is its own session's, so the shell cannot have it. What the shell
// writes last, just before it ends, reaches the sysop's terminal whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_visit.h"
#include "e2e/support/local_shell_visit.h"

namespace tc::e2e {
namespace {

// Waits until every child of the stopped process `pid` has ended (is a zombie); false when one
// is still running after some seconds.
bool ChildrenEnd(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    std::ifstream list(dir + "/task/" + std::to_string(pid) + "/children");
    bool running = false;
    for (pid_t child; list >> child;) {
      std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      running = running || (close != std::string::npos && close + 2 < line.size() &&
                            line[close + 2] != 'Z');
    }
    if (!running) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class ShellRelay : public LocalShellVisit {};

// The shell stops the door, writes its burst into its terminal while nobody reads it, and ends;
// only then does the door go on, and finds the shell's side hung up with the burst still there.
TEST_F(ShellRelay, TheShellsLastOutputArrivesWhole) {
  PtyProgram& door = StartLocalDoor();
  const Screen& s = door.screen();
  ASSERT_TRUE(Prompting(s, kIntroPrompt));
  door.Type(keys::AltD());
  ASSERT_TRUE(Until([&] { return s.Shows("tc-shell> "); }, "the shell's prompt"));

  constexpr int kLines = 2000;  // about 11 KB: more than two reads of the relay, less than the
                                // shell's terminal holds
  std::string burst;
  for (int n = 1; n <= kLines; ++n) burst += std::to_string(n) + "\r\n";
  door.Type("kill -STOP $PPID; seq " + std::to_string(kLines) + "; exit\r");
  const pid_t pid = door.child().pid();
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_TRUE(ChildrenEnd(pid)) << "the shell did not end while the door was stopped";
  ::kill(pid, SIGCONT);

  ASSERT_TRUE(Until([&] { return s.Shows("Sysop has returned from DOS"); },
                    "the door's screen again"));
  const std::string& got = door.terminal().got();
  const size_t first = got.find("\r\n1\r\n2\r\n");
  ASSERT_NE(first, std::string::npos) << "the burst never began";
  const std::string relayed = got.substr(first + 2, burst.size());
  EXPECT_EQ(relayed, burst) << "the burst ends after " << relayed.find('\x1b') << " of "
                            << burst.size() << " bytes";

  door.Type(keys::F(10));
  EXPECT_TRUE(Exits(door.child(), 0));
}

}  // namespace
}  // namespace tc::e2e
