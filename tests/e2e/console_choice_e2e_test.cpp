// The sysop's console only on a terminal the door knows is the sysop's, through the README's
// start script: a DOOR.SYS visit for COM1 whose door runs on a pseudo-terminal ends at once
// unless TUMBLECREST_CONSOLE names the console; a console that is the caller's own terminal,
// however it is named, is refused, by the visit and by --check alike; and every failure's line
// reaches the system log, with the node and the drop file, and never the caller's screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_sysop.h"
#include "e2e/support/system_log.h"

namespace tc::e2e {
namespace {

constexpr const char* kRefused = "error 89: console that may be the caller's own terminal";

class ConsoleChoice : public Door32Host {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(WriteDoor32(drop_.Text(), "3")); }

  // The start script run by /bin/sh -c `command`, in which "$0" is the script and "$1" the
  // drop file, on the caller's terminal, the log's setting and `env` on top of the door's
  // environment.
  PtyProgram& StartThrough(const std::string& command, std::vector<std::string> env = {}) {
    env.push_back(log_.Setting());
    PtyOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", command, dir_ / "tumblecrest.sh", drop_name_};
    options.cwd = dir_ / "node7";
    return StartOnTerminal(env, options);
  }
  // The start script with --check before its options, as the README shows it.
  void UseCheckScript() {
    std::string script = *dir_.Read("tumblecrest.sh");
    script.insert(script.find("--drop-file"), "--check ");
    dir_.Write("tumblecrest.sh", script);
  }
  // The log's lines so far, which the door has sent before it ended.
  std::string Log() { return log_.Text(); }

  SystemLog log_{dir_ / "log.sock"};
};

// A stand-in for COM1's own device, /dev/ttyS0, with no port map: a pseudo-terminal the test
// holds, mounted over /dev/ttyS0 in a mount namespace of the door's own. The caller's screen
// is its master.
class SerialStandIn {
 public:
  SerialStandIn() : screen_(Screen::Encoding::kCp437) {
    int master = -1;
    char name[256];
    if (::openpty(&master, &slave_, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    name_ = name;
    line_.Reset(master, [this](std::string_view bytes) { screen_.Write(bytes); });
  }
  ~SerialStandIn() { ::close(slave_); }

  // Whether the door can be given it: a private mount namespace, as root or in a user
  // namespace, and a /dev/ttyS0 to mount over.
  static bool Possible() {
    return ::access("/dev/ttyS0", F_OK) == 0 &&
           std::system((Unshare() + " true >/dev/null 2>&1").c_str()) == 0;
  }
  // The command for /bin/sh -c that runs the start script ("$0", its drop file "$1") with the
  // stand-in at /dev/ttyS0.
  std::string Command() const {
    return Unshare() + " /bin/sh -c 'mount --bind \"$2\" /dev/ttyS0 && exec \"$0\" \"$1\"' \"$0\" " +
           "\"$1\" " + name_;
  }

  Channel& line() { return line_; }
  Screen& screen() { return screen_; }

 private:
  static std::string Unshare() {
    return ::geteuid() == 0 ? "unshare --mount --propagation private"
                            : "unshare --user --map-root-user --mount --propagation private";
  }

  Screen screen_;
  Channel line_;
  int slave_ = -1;  // held, so the master reads nothing but what the door sends
  std::string name_;
};

TEST_F(ConsoleChoice, SerialCallerBesideAPseudoTerminalEndsAtOnceUnlessTheConsoleIsNamed) {
  if (!SerialStandIn::Possible()) GTEST_SKIP() << "no mount namespace for a stand-in /dev/ttyS0";
  SerialStandIn com1;
  Watch(com1.line());
  Show("the caller's line", com1.screen());
  PtyProgram& door = StartThrough(com1.Command());
  // A sysop's key pressed at once is never served.
  door.Type(keys::F(10));
  EXPECT_TRUE(Exits(door.child(), 1));
  ASSERT_TRUE(Until([&] { return !door.terminal().live(); }, "the end of the output"));
  const std::string screen = door.terminal().got();
  EXPECT_NE(screen.find(std::string("tumblecrest: ") + kRefused +
                        ": standard input and output are a pseudo-terminal while the caller's "
                        "line is /dev/ttyS0: if the host runs the door on the caller's terminal "
                        "set TUMBLECREST_COM1=stdio; if this terminal is yours set "
                        "TUMBLECREST_CONSOLE=/dev/pts/"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Return to WILDCAT"), std::string::npos) << screen;
  EXPECT_EQ(com1.line().got(), "") << "sent to the caller's device";
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("<11>tumblecrest[")), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("]: ") + kRefused), std::string::npos) << log;
  EXPECT_NE(log.find("(node 1, drop file " + (dir_ / "node7/DOOR.SYS") + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(*dir_.Read("krobe.err"), std::string("The Tumblecrest ERROR 89 at line 0 on ") +
                                         kHostDate + " at " + kHostTime + "\r\n");
}

TEST_F(ConsoleChoice, SerialCallerWithTheConsoleNamedIsAWholeVisitWithTheKeysThere) {
  if (!SerialStandIn::Possible()) GTEST_SKIP() << "no mount namespace for a stand-in /dev/ttyS0";
  SerialStandIn com1;
  Watch(com1.line());
  Show("the caller's line", com1.screen());
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  PtyProgram& door = StartThrough(com1.Command(), {"TUMBLECREST_CONSOLE=" + sysop.name()});
  const Screen& caller = com1.screen();
  ASSERT_NO_FATAL_FAILURE(ReachesTheGame(caller, [&](std::string_view keys) {
    WriteAllTo(com1.line().fd(), keys);
  }));
  ASSERT_TRUE(AtGamePrompt(sysop.screen()));
  EXPECT_TRUE(StatusBar(sysop.screen(), drop_.caller, drop_.rate, " 44"));
  EXPECT_EQ(caller.Row(24) + caller.Row(25), std::string(160, ' ')) << Dump();
  // The caller's function key is no sysop's key; the sysop's is.
  WriteAllTo(com1.line().fd(), keys::F(10));
  sysop.Keys(keys::F(10));
  ASSERT_TRUE(Until([&] { return caller.Shows("Sysop has requested that you return"); },
                    "the send-back on the caller's screen"));
  EXPECT_TRUE(Exits(door.child(), 0));
  EXPECT_EQ(door.terminal().got(), "") << "the terminal the door was started on got output";
  EXPECT_EQ(Log(), "");
}

TEST_F(ConsoleChoice, PortMapToStandardIoPlaysOnTheCallersTerminal) {
  PtyProgram& door = StartThrough("exec \"$0\" \"$1\"", {"TUMBLECREST_COM1=stdio"});
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(ReachesTheGame(s, [&](std::string_view keys) { door.Type(keys); }));
  EXPECT_EQ(s.Row(24) + s.Row(25), std::string(160, ' ')) << Dump();
  door.HangUp();
  EXPECT_TRUE(Exits(door.child(), 0));
  EXPECT_EQ(Log(), "");
}

// The caller is on the door's standard input and output (or the port map sends them to it),
// and the console named is that very terminal.
struct CallersOwn {
  const char* name;
  const char* console;  // TUMBLECREST_CONSOLE, evaluated by the shell; nullptr: unset
  const char* com1;     // TUMBLECREST_COM1
  const char* says;     // the start of the refusal's detail
};

class CallersTerminal : public ConsoleChoice, public ::testing::WithParamInterface<CallersOwn> {
 protected:
  std::string Command() const {
    const CallersOwn& c = GetParam();
    std::string command = "export TUMBLECREST_COM1=" + std::string(c.com1) + "; ";
    if (c.console != nullptr) command += "export TUMBLECREST_CONSOLE=" + std::string(c.console) + "; ";
    return command + "exec \"$0\" \"$1\"";
  }
};

TEST_P(CallersTerminal, IsNeverTheConsole) {
  const CallersOwn& c = GetParam();
  PtyProgram& door = StartThrough(Command());
  door.Type(keys::F(10));
  // The door ends in the report (status 1), not sent back by the key (status 0).
  EXPECT_TRUE(Exits(door.child(), 1));
  ASSERT_TRUE(Until([&] { return !door.terminal().live(); }, "the end of the output"));
  const std::string screen = door.terminal().got();
  for (const char* console_only : {"The Tumblecrest 3.00", "Return to WILDCAT", "Alt-D"})
    EXPECT_EQ(screen.find(console_only), std::string::npos) << console_only << "\n" << screen;
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("]: ") + kRefused), std::string::npos) << log;
  EXPECT_NE(log.find(c.says), std::string::npos) << log;
  // Standard error is the caller's terminal: the cause is in the log alone.
  EXPECT_EQ(screen.find("error 89"), std::string::npos) << screen;
}

TEST_P(CallersTerminal, IsAProblemForCheck) {
  const CallersOwn& c = GetParam();
  UseCheckScript();
  PtyProgram& door = StartThrough(Command());
  EXPECT_TRUE(Exits(door.child(), 1));
  // The whole report: up to the end of the terminal's output.
  ASSERT_TRUE(Until([&] { return !door.terminal().live(); }, "the end of --check"));
  const std::string report = door.terminal().got();
  EXPECT_NE(report.find("Console: none, the visit would end at once with error 89"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(c.says), std::string::npos) << report;
  EXPECT_NE(report.find("A visit would not run"), std::string::npos) << report;
}

constexpr const char* kNamed = "is the caller's own terminal: name a terminal of your own";
INSTANTIATE_TEST_SUITE_P(
    Named, CallersTerminal,
    ::testing::Values(
        CallersOwn{"DevTty", "/dev/tty", "stdio", kNamed},
        CallersOwn{"DevStdout", "/dev/stdout", "stdio", kNamed},
        CallersOwn{"DevFd1", "/dev/fd/1", "stdio", kNamed},
        CallersOwn{"ProcSelfFd0", "/proc/self/fd/0", "stdio", kNamed},
        CallersOwn{"ItsPtsNumber", "$(tty)", "stdio", kNamed},
        CallersOwn{"PortMapToDevTty", nullptr, "/dev/tty",
                   "the caller's line /dev/tty is the terminal on standard input and output, "
                   "which would be the console: if the host runs the door on the caller's "
                   "terminal set TUMBLECREST_COM1=stdio"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fatal report where standard error is the caller's terminal: the fixed lines there, the
// cause with its file and the drop file's path in the log only.
TEST_F(ConsoleChoice, FailureOnTheCallersTerminalIsNamedInTheLogOnly) {
  std::filesystem::remove(dir_ / "comb.dat");
  PtyProgram& door = StartThrough("exec \"$0\" \"$1\"", {"TUMBLECREST_COM1=stdio"});
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  door.Type("c\r");
  ASSERT_TRUE(Until([&] { return s.Shows("Please notify SYSOP") || s.Shows(kPause); },
                    "the title's pause or the report"));
  if (!s.Shows("Please notify SYSOP")) door.Type("\r");
  EXPECT_TRUE(Exits(door.child(), 1));
  // Everything the caller was sent: up to the end of the terminal's output.
  ASSERT_TRUE(Until([&] { return !door.terminal().live(); }, "the end of the output"));
  const std::string screen = door.terminal().got();
  EXPECT_NE(screen.find("Error  53 in line  0"), std::string::npos) << screen;
  for (const std::string& sysops : {std::string("comb.dat"), std::string("No such file"),
                                    std::string("error 53"), (dir_ / "node7")})
    EXPECT_EQ(screen.find(sysops), std::string::npos) << sysops << "\n" << screen;
  const std::string log = Log();
  EXPECT_NE(log.find("]: error 53: file not found: comb.dat: No such file or directory (node 1, "
                     "drop file " +
                     (dir_ / "node7/DOOR.SYS") + ")"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace tc::e2e
