// The decisions a visit's start-up and --check share: which console a call gets, what a
// DOOR32.SYS handle is used as, and the --check option itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "frame/command_line.h"
#include "frame/console_plan.h"
#include "frame/visit_check_report.h"
#include "platform/line/inherited_line.h"
#include "platform/terminal/terminal_device.h"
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
       nullptr, nullptr, S::kStandardTerminal, F::kPlainLines, false},
      {"DOOR.SYS port, no map, console named", "NODE1.CFG", CallerPlace::kPort,
       "DOOR.SYS", 0, "/dev/pts/9", nullptr, S::kDevice, F::kHeadless, false},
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
    CallRecords r;
    r.settings = ReadSettings();
    CallState& call = r.call;
    call.CommandTail = c.tail;
    call.Place = c.place;
    call.Format = c.format;
    call.StartFailure = c.start_failure;
    call.OpenPort = "COM1:";
    const ConsolePlan plan = PlanConsole(r);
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

// The one decision of whether a console may be the sysop's, by device number.
TEST(ConsolePlanTest, RefusesAConsoleTheCallerMayBeOn) {
  const dev_t serial = makedev(4, 64), caller_pty = makedev(136, 5), sysop_pty = makedev(136, 3),
              virtual_console = makedev(4, 1);
  const CallerLine on_serial{{serial}, "COM1", "/dev/ttyS0"};
  const CallerLine on_stdio{{caller_pty, caller_pty}, "", ""};
  ConsolePlan standard, named;
  named.Source = ConsoleSource::kDevice;
  named.Device = "/dev/tty";
  const struct {
    const char* name;
    const ConsolePlan& plan;
    const CallerLine& caller;
    std::vector<std::optional<dev_t>> console;
    const char* refusal;  // its start; "": allowed
  } cases[] = {
      {"serial, a pseudo-terminal on stdio", standard, on_serial, {sysop_pty, sysop_pty},
       "standard input and output are a pseudo-terminal while the caller's line is /dev/ttyS0: "
       "if the host runs the door on the caller's terminal set TUMBLECREST_COM1=stdio; if this "
       "terminal is yours set TUMBLECREST_CONSOLE="},
      {"serial, a virtual console on stdio", standard, on_serial, {virtual_console,
                                                                    virtual_console}, ""},
      {"serial, the sysop's pseudo-terminal named", named, on_serial, {sysop_pty}, ""},
      {"serial, the caller's device named", named, on_serial, {serial},
       "TUMBLECREST_CONSOLE=/dev/tty is the caller's own terminal"},
      {"serial, the port map on stdio's terminal", standard, on_serial, {serial, serial},
       "the caller's line /dev/ttyS0 is the terminal on standard input and output"},
      {"stdio, the caller's terminal named", named, on_stdio, {caller_pty},
       "TUMBLECREST_CONSOLE=/dev/tty is the caller's own terminal"},
      {"stdio, another terminal named", named, on_stdio, {sysop_pty}, ""},
  };
  for (const auto& c : cases) {
    const std::string refusal = ConsoleRefusal(c.plan, c.caller, c.console);
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "") << c.name;
    } else {
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.name << ": " << refusal;
    }
  }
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

// --check names a descriptor from fstat() and a path from stat(), never by opening the path.
TEST(CheckDescribesTest, DescriptorsAndPathsForWhatTheyAre) {
  int connected[2], pipe_fds[2], master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, connected), 0);
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int closed = ::open("/dev/null", O_RDONLY);
  ::close(closed);
  const struct {
    int fd;
    std::string text;
  } descriptors[] = {
      {null, "/dev/null"},
      {pipe_fds[0], "a pipe"},
      {connected[0], "a connected socket"},
      {slave, std::string("a pseudo-terminal ") + name},
      {closed, "not open"},
  };
  for (const auto& d : descriptors) EXPECT_EQ(DescriptorText(d.fd), d.text) << d.text;
  EXPECT_TRUE(IsPseudoTerminal(slave));
  EXPECT_FALSE(IsPseudoTerminal(master));
  const struct {
    std::string path;
    std::string text;
    bool regular, terminal;
  } paths[] = {
      {"/dev/null", "/dev/null", false, false},
      {"/dev/ptmx", "the pseudo-terminal multiplexer (an open makes a new pair)", false, false},
      {name, "a pseudo-terminal", false, true},
      {"/dev/tty", "the controlling terminal", false, true},
      {"/proc/self/status", "a file", true, false},
      {"/nonexistent/x", "not there (No such file or directory)", false, false},
  };
  for (const auto& p : paths) {
    bool regular = true, terminal = true;
    EXPECT_EQ(PathText(p.path, regular, terminal), p.text) << p.path;
    EXPECT_EQ(regular, p.regular) << p.path;
    EXPECT_EQ(terminal, p.terminal) << p.path;
  }
  EXPECT_EQ(Quoted("COM1\x1b[2J\a"), "\"COM1?[2J?\"");
  for (int fd : {connected[0], connected[1], pipe_fds[0], pipe_fds[1], master, slave, null})
    ::close(fd);
}

}  // namespace
}  // namespace tc
