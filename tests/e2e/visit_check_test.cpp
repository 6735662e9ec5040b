// --check through the README's start script, as each host runs it (on the caller's terminal, or
// with the caller's line at an inherited descriptor): its status, the lines that tell the set-up
// and the problem found, and that it left the door directory and the terminal as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_sysop.h"

namespace tc::e2e {
namespace {

namespace fs = std::filesystem;

// Every file under the door directory with its size and time of change (the held clock left
// out): a --check that wrote, created or touched anything changes it.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const std::string& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name.rfind(".clock", 0) == 0) continue;
    const uintmax_t size = entry.is_regular_file() ? entry.file_size() : 0;
    files[name] = {size, entry.last_write_time()};
  }
  return files;
}

std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The files of a set-up, for a case to change.
struct DoorFiles {
  Door32Lines& door32;
  KrobeCfg& cfg;
  DoorSys& door_sys;
  CombDat& comb;
};

// One set-up: how the host runs the door, what it hands it, and what --check must say.
struct CheckCase {
  const char* name;
  enum class Run { kTerminal, kSocket, kNoTerminal } run;
  void (*change)(DoorFiles&);
  const char* host_version;  // configuration line 6; the drop file is DOOR.SYS for "3"
  const char* drop_name;     // in the node's directory ("" the usual one); DOOR32.SYS for "32"
  std::vector<std::string> env;
  int status;                     // -1: 0 where /dev/ttyS0 may be read and written, else 1
  std::vector<std::string> says;  // lines, or parts of them, of the report
  bool remove_drop_file = false;
  bool sysop_console = false;  // TUMBLECREST_CONSOLE names the sysop's own terminal
  bool lock_held = false;      // another node holds the game file's lock meanwhile
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class VisitCheck : public Door32Host, public ::testing::WithParamInterface<CheckCase> {
 protected:
  // The start script with --check before the door's options; run with the caller at an
  // inherited descriptor, the report goes to standard error, which the host logs.
  void UseCheckScript(bool report_on_stderr) {
    std::string script = ReadmeStartScript();
    const std::string options = "--drop-file";
    const size_t at = script.find(options);
    ASSERT_NE(at, std::string::npos) << script;
    script.insert(at, "--check ");
    if (report_on_stderr) script.insert(script.find('\n', at), " >&2");
    dir_.Write("tumblecrest.sh", script);
  }
};

Door32Lines Door32Of(const std::string& comm, const std::string& handle, const std::string& host) {
  Door32Lines lines;
  lines.comm = comm;
  lines.handle = handle;
  lines.host = host;
  lines.alias = "Joe Caller";
  return lines;
}

constexpr const char* kSynchronet = "Synchronet BBS for Linux  Version 3.22a";
// The handle at which the socket runs hand the caller's line on; "{socket}" in a case's DOOR32.SYS
// stands for the descriptor of a host's own socket.
constexpr int kHandle = 5;
constexpr const char* kOwnSocket = "{socket}";

TEST_P(VisitCheck, TellsTheVisitAndChangesNothing) {
  const CheckCase& c = GetParam();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ::fcntl(pair[1], F_SETFD, FD_CLOEXEC);
  Door32Lines lines = Door32Of("2", "-1", "Node BBS 1.2");
  DoorFiles files{lines, cfg_, drop_, comb_};
  c.change(files);
  if (lines.handle == kOwnSocket) lines.handle = std::to_string(pair[0]);
  const bool door32 =
      std::string(c.host_version) == "32" || std::string(c.drop_name) == "DOOR32.SYS";
  ASSERT_NO_FATAL_FAILURE(
      WriteDoor32(door32 ? lines.Text() : drop_.Text(), c.host_version, c.drop_name));
  if (c.remove_drop_file) fs::remove(dir_ / ("node7/" + drop_name_));
  ASSERT_NO_FATAL_FAILURE(UseCheckScript(c.run != CheckCase::Run::kTerminal));
  std::vector<std::string> env = c.env;
  SysopTerminal sysop;
  termios sysop_mode{};
  ASSERT_EQ(::tcgetattr(sysop.terminal().fd(), &sysop_mode), 0);
  if (c.sysop_console) env.push_back("TUMBLECREST_CONSOLE=" + sysop.name());
  int lock = -1;
  if (c.lock_held) {
    lock = ::open((dir_ / "comb.dat.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  }
  const auto before = Snapshot(dir_.path());

  std::string report;
  int status = -1;
  if (c.run == CheckCase::Run::kTerminal) {
    PtyProgram& door = StartOnTerminal(env);
    ASSERT_TRUE(Until([&] { return door.child().Reap(); }, "the end of --check"));
    status = door.child().ExitStatus();
    report = WithoutCr(door.terminal().got());
    EXPECT_TRUE(SameMode(door.Mode(), PtyProgram::Cooked())) << "the terminal's mode changed";
  } else {
    const int line = c.run == CheckCase::Run::kSocket ? pair[0] : ::open("/dev/null", O_RDWR);
    Child& door = StartWithHandle(line, kHandle, env);
    if (c.run != CheckCase::Run::kSocket) ::close(line);
    ASSERT_TRUE(Until([&] { return door.Reap() && !log_.live(); }, "the end of --check"));
    status = door.ExitStatus();
    report = log_.got();
  }
  ::close(pair[0]);
  ::close(pair[1]);
  if (lock >= 0) ::close(lock);
  termios sysop_after{};
  ASSERT_EQ(::tcgetattr(sysop.terminal().fd(), &sysop_after), 0);
  EXPECT_TRUE(SameMode(sysop_after, sysop_mode)) << "the sysop's terminal's mode changed";

  const int expected =
      c.status >= 0 ? c.status : (::access("/dev/ttyS0", R_OK | W_OK) == 0 ? 0 : 1);
  EXPECT_EQ(status, expected) << report;
  for (const std::string& text : c.says)
    EXPECT_NE(report.find(text), std::string::npos) << "no \"" << text << "\" in\n" << report;
  EXPECT_NE(report.find(expected == 0 ? "A visit would run." : "A visit would not run"),
            std::string::npos)
      << report;
  EXPECT_EQ(Snapshot(dir_.path()), before) << "the door directory changed\n" << report;
  EXPECT_FALSE(dir_.Exists("krobe.err"));
  EXPECT_EQ(dir_.Exists("comb.dat.lock"), c.lock_held);
}

void NoChange(DoorFiles&) {}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SetUps, VisitCheck,
    ::testing::Values(
        CheckCase{"EnigmaOnAPseudoTerminal", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 0,
                  {"Drop file: ", "DOOR32.SYS (by its name), LF line ends, 11 lines",
                   "  caller Joe Caller, 45 minutes, rate 38400, remote, node 7",
                   "Caller's line: handle -1 is no descriptor the door was given, so COM1 "
                   "through the port map, standard input and output (TUMBLECREST_COM1 unset); "
                   "standard input and output are a pseudo-terminal (/dev/pts/",
                   "Console: headless", "Shell: off", "Problems: none"}},
        CheckCase{"SynchronetStandardIo", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", "-1", kSynchronet); },
                  "32", "", {}, 0,
                  {"Caller's line: standard input and output (Synchronet's convention for comm "
                   "type 0); standard input and output are a pseudo-terminal",
                   "Problems: none"}},
        CheckCase{"SynchronetSocket", CheckCase::Run::kSocket,
                  [](DoorFiles& f) {
                    f.door32 = Door32Of("2", std::to_string(kHandle), kSynchronet);
                  },
                  "32", "", {}, 0,
                  {"Caller's line: handle 5: a connected socket, raw: the host has decoded "
                   "telnet (Synchronet's convention)",
                   "Console: headless", "Problems: none"}},
        CheckCase{"SynchronetStandardIoWatchedBySysop", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", "-1", kSynchronet); },
                  "32", "", {}, 0,
                  {"Console: a pseudo-terminal (/dev/pts/", "), named by TUMBLECREST_CONSOLE",
                   "Problems: none"},
                  false, true},
        CheckCase{"LockHeldByAnotherNode", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 0,
                  {"Lock comb.dat.lock: held by another process now"}, false, false, true},
        CheckCase{"EnvyWithItsOwnSocket", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", kOwnSocket, "Envy 0.1-6c10b02"); },
                  "32", "door32.sys", {}, 0,
                  {"Caller's line: standard input and output (Envy's convention",
                   "(a connected socket) is the host's own and is left alone", "Problems: none"}},
        CheckCase{"WwivWithSecondsLeft", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) {
                    f.door32 = Door32Of("0", kOwnSocket, "WWIV 5.9.0");
                    f.door32.minutes = "15180";
                  },
                  "32", "door32.sys", {}, 0,
                  {"253 minutes (line 9 holds seconds: 15180)",
                   "(a connected socket) is the host's own and is left alone", "Problems: none"}},
        CheckCase{"DoorSysWithThePortMap", CheckCase::Run::kTerminal, NoChange, "3", "",
                  {"TUMBLECREST_COM1=stdio"}, 0,
                  {"  caller Joe Caller, 45 minutes, rate 2400, remote, node 1",
                   "Caller's line: \"COM1:\", COM1 through the port map, standard input and "
                   "output (TUMBLECREST_COM1=stdio)",
                   "Problems: none"}},
        CheckCase{"HeadlessLocalVisit", CheckCase::Run::kNoTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", "-1", "Node BBS"); },
                  "32", "", {}, 1,
                  {"local (at the console)", "nobody will see this visit: standard output is not "
                   "a terminal and TUMBLECREST_CONSOLE is unset"}},
        CheckCase{"PortMapWithNoCallerOnStandardIo", CheckCase::Run::kNoTerminal, NoChange, "3",
                  "", {"TUMBLECREST_COM1=stdio"}, 1,
                  {"the caller's line is standard input and output, but standard input is "
                   "/dev/null, standard output a pipe: no caller is there"}},
        CheckCase{"MissingBulletinDirectory", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.cfg.mono_bulletin = "bulletins/winner.asc"; },
                  "32", "", {}, 0,
                  {"the directory bulletins of the plain bulletin (configuration line 8) does "
                   "not exist: create it, or a win will end in the error report"}},
        CheckCase{"DoorSysWithoutThePortMap", CheckCase::Run::kTerminal, NoChange, "3", "", {},
                  1,
                  {"Console: none, the visit would end at once with error 89",
                   "standard input and output are a pseudo-terminal while the caller's line is "
                   "/dev/ttyS0: if the host runs the door on the caller's terminal set "
                   "TUMBLECREST_COM1=stdio; if this terminal is yours set "
                   "TUMBLECREST_CONSOLE=/dev/pts/"}},
        CheckCase{"MissingDropFile", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 1,
                  {"a visit would end in the error report: error 53: file not found: ",
                   "/node7/DOOR32.SYS"},
                  true},
        CheckCase{"NameAndLineSixDisagree", CheckCase::Run::kTerminal, NoChange, "3",
                  "DOOR32.SYS", {}, 0,
                  {"the drop file's name says DOOR32.SYS, configuration line 6 says \"3\": the "
                   "name wins; set configuration line 6 to 32"}},
        CheckCase{"WonGame", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) {
                    f.comb.won_flag = "YES";
                    f.comb.winner = "Ann Winner";
                  },
                  "32", "", {}, 0,
                  {"Game file comb.dat: won by Ann Winner",
                   "comb.dat is won: every caller is told so and sent back; run RESET"}},
        CheckCase{"UnplayableGame", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.comb.high = "0"; }, "32", "", {}, 1,
                  {"Game file comb.dat: not won, not playable",
                   "a visit would end in the error report (error 96); run RESET"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace tc::e2e
