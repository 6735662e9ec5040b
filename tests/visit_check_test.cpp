// The decisions a visit's start-up and --check share: which console a call gets, what a
// DOOR32.SYS handle is used as, and the --check option itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/command_line.h"
#include "frame/console_plan.h"
#include "platform/line/inherited_line.h"
#include "support/scoped_env.h"

namespace tc {
namespace {

using test::ScopedEnv;

TEST(CommandLineTest, CheckTakesTheTailOfAVisit) {
  struct Case {
    std::vector<const char*> args;
    CommandLine::Action action;
    bool check;
  };
  using A = CommandLine::Action;
  const Case cases[] = {
      {{"--check", "--drop-file", "/bbs/DOOR32.SYS", "krobe.cfg"}, A::kRun, true},
      {{"--drop-file", "/bbs/DOOR32.SYS", "--check", "krobe.cfg"}, A::kRun, true},
      {{"--check", "local"}, A::kRun, true},
      {{"krobe.cfg"}, A::kRun, false},
      {{"--check"}, A::kBad, false},
      {{"--check", "setup"}, A::kBad, false},
      {{"--check", "RESET"}, A::kBad, false},
      {{"--check=yes", "krobe.cfg"}, A::kBad, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tumblecrest"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << c.args.back();
    if (c.action == A::kRun) {
      EXPECT_EQ(line.check, c.check) << c.args.back();
    }
  }
  EXPECT_NE(UsageText().find("  --check "), std::string::npos) << UsageText();
}

// Where the caller is, with TUMBLECREST_CONSOLE and the port map, decides what is tried for
// the console and what is left when that fails.
TEST(ConsolePlanTest, ByWhereTheCallerIs) {
  using S = ConsoleSource;
  using F = ConsoleFallback;
  struct Case {
    const char* name;
    const char* tail;
    CallerPlace place;
    const char* format;
    int start_failure;
    const char* console;  // TUMBLECREST_CONSOLE (nullptr: unset)
    const char* com1;     // TUMBLECREST_COM1 (nullptr: unset)
    S source;
    F otherwise;
    bool caller_owns_stdio;
  };
  const Case cases[] = {
      {"local by the drop file", "NODE1.CFG", CallerPlace::kConsole, "DOOR.SYS", 0,
       nullptr, nullptr, S::kStandardTerminal, F::kNoConsole, false},
      {"local, console named", "NODE1.CFG", CallerPlace::kConsole, "DOOR32.SYS", 0,
       "/dev/pts/9", nullptr, S::kDevice, F::kNoConsole, false},
      {"caller on stdio", "NODE1.CFG", CallerPlace::kStandardIo, "DOOR32.SYS", 0, nullptr,
       nullptr, S::kDevice, F::kHeadless, true},
      {"DOOR32.SYS handle, COM1 by default", "NODE1.CFG", CallerPlace::kHandle, "DOOR32.SYS",
       0, nullptr, nullptr, S::kDevice, F::kHeadless, true},
      {"DOOR.SYS port, no map", "NODE1.CFG", CallerPlace::kPort, "DOOR.SYS", 0,
       "/dev/pts/9", nullptr, S::kStandardTerminal, F::kPlainLines, false},
      {"DOOR.SYS port mapped to stdio", "NODE1.CFG", CallerPlace::kPort, "DOOR.SYS", 0,
       nullptr, "stdio", S::kDevice, F::kHeadless, true},
      {"DOOR32.SYS handle, COM1 a device", "NODE1.CFG", CallerPlace::kHandle, "DOOR32.SYS",
       0, nullptr, "/dev/ttyS1", S::kStandardTerminal, F::kPlainLines, false},
      {"the LOCAL tail", "LOCAL", CallerPlace::kConsole, "", 0, nullptr, "stdio",
       S::kStandardTerminal, F::kPlainLines, false},
      {"a call not read", "NODE1.CFG", CallerPlace::kConsole, "", 53, nullptr,
       nullptr, S::kStandardTerminal, F::kPlainLines, false},
  };
  for (const Case& c : cases) {
    ScopedEnv console("TUMBLECREST_CONSOLE", c.console);
    ScopedEnv com1("TUMBLECREST_COM1", c.com1);
    ScopedEnv others[] = {{"TUMBLECREST_COM2", nullptr},
                          {"TUMBLECREST_COM3", nullptr},
                          {"TUMBLECREST_COM4", nullptr}};
    CallState call;
    call.CommandTail = c.tail;
    call.Place = c.place;
    call.Format = c.format;
    call.StartFailure = c.start_failure;
    const ConsolePlan plan = PlanConsole(call);
    EXPECT_EQ(plan.Source, c.source) << c.name;
    EXPECT_EQ(plan.Otherwise, c.otherwise) << c.name;
    EXPECT_EQ(plan.CallerOwnsStdio, c.caller_owns_stdio) << c.name;
    EXPECT_EQ(plan.Device, c.console ? c.console : "") << c.name;
  }
}

TEST(ConsolePlanTest, NoConsoleSaysWhatIsMissing) {
  ConsolePlan plan;
  EXPECT_EQ(NoConsoleDetail(plan, true, false),
            "standard output is not a terminal and TUMBLECREST_CONSOLE is unset");
  EXPECT_EQ(NoConsoleDetail(plan, false, true),
            "standard input is not a terminal and TUMBLECREST_CONSOLE is unset");
  plan.Device = "/dev/nosuch";
  EXPECT_EQ(NoConsoleDetail(plan, false, false),
            "TUMBLECREST_CONSOLE=/dev/nosuch names no terminal that can be used");
}

// A handle is the host's line only where it came through exec; then what it is decides.
TEST(HandleUseTest, ByWhatTheInheritedDescriptorIs) {
  int connected[2], pipe_fds[2], master = -1, slave = -1;
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, connected), 0);
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const int own = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::fcntl(slave, F_SETFD, 0);
  const InheritedDescriptors inherited;
  EXPECT_EQ(UseOfHandle(inherited, -1, false), HandleUse::kPort);
  EXPECT_EQ(UseOfHandle(inherited, own, false), HandleUse::kPort);
  EXPECT_EQ(UseOfHandle(inherited, connected[0], false), HandleUse::kSocket);
  EXPECT_EQ(UseOfHandle(inherited, listening, false), HandleUse::kUnconnectedSocket);
  EXPECT_EQ(UseOfHandle(inherited, slave, false), HandleUse::kTerminal);
  EXPECT_EQ(UseOfHandle(inherited, slave, true), HandleUse::kSerialDevice);
  EXPECT_EQ(UseOfHandle(inherited, pipe_fds[0], false), HandleUse::kNoLine);
  for (int fd :
       {connected[0], connected[1], pipe_fds[0], pipe_fds[1], master, slave, listening, own})
    ::close(fd);
}

}  // namespace
}  // namespace tc
