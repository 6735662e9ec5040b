// --check through the README's start script, as each host runs it (on the caller's terminal, or
// with the caller's line at an inherited descriptor): its status, the lines that tell the set-up
// and the problem found (for a few set-ups the whole report, against a file of
// tests/fixtures/check/), and that it left the door directory and the terminal as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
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

// The report with what differs from run to run made fixed: the door directory as "{dir}", a
// pseudo-terminal's number as "N".
std::string Normalised(std::string report, const std::string& dir) {
  for (size_t at; (at = report.find(dir)) != std::string::npos;) report.replace(at, dir.size(), "{dir}");
  return std::regex_replace(report, std::regex("/dev/pts/[0-9]+"), "/dev/pts/N");
}

// The golden report `name`; with TC_UPDATE_GOLDEN set, `report` is written there instead.
std::string Golden(const std::string& name, const std::string& report) {
  const std::string path = std::string(TC_SOURCE_DIR) + "/tests/fixtures/check/" + name;
  if (std::getenv("TC_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::trunc) << report;
    return report;
  }
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file's time of change set `seconds` before the held clock's moment.
void WrittenBefore(const std::string& path, long seconds) {
  tm t{};
  ::strptime(kHostMoment, "%Y-%m-%d %H:%M:%S", &t);
  const timespec when[2] = {{::timegm(&t) - seconds, 0}, {::timegm(&t) - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, 0), 0) << path;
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
  const char* golden = nullptr;  // the whole report, in tests/fixtures/check/ (nullptr: none)
  long drop_age = 300;           // seconds before the held clock the drop file was written
};

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class CheckScript : public Door32Host {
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

class VisitCheck : public CheckScript, public ::testing::WithParamInterface<CheckCase> {};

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
  if (c.remove_drop_file) {
    fs::remove(dir_ / ("node7/" + drop_name_));
  } else {
    ASSERT_NO_FATAL_FAILURE(WrittenBefore(dir_ / ("node7/" + drop_name_), c.drop_age));
  }
  ASSERT_NO_FATAL_FAILURE(UseCheckScript(c.run != CheckCase::Run::kTerminal));
  std::vector<std::string> env = c.env;
  // The drop file's age from its real time of change, under the held clock.
  env.push_back("NO_FAKE_STAT=1");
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
    // The whole report: up to the end of the terminal's output, once the program has ended.
    ASSERT_TRUE(Until([&] { return door.child().Reap() && !door.terminal().live(); },
                      "the end of --check"));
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
  if (c.golden != nullptr) {
    const std::string whole = Normalised(report, dir_.path());
    EXPECT_EQ(whole, Golden(c.golden, whole));
  }
  // Every text quoted is printable: no byte below 32 but the line ends.
  for (char byte : report)
    EXPECT_TRUE(static_cast<unsigned char>(byte) >= 32 || byte == '\n')
        << "control byte " << static_cast<int>(byte) << " in\n" << report;
  EXPECT_NE(report.find(expected == 0 ? "A visit would run." : "A visit would not run"),
            std::string::npos)
      << report;
  EXPECT_EQ(Snapshot(dir_.path()), before) << "the door directory changed\n" << report;
  EXPECT_FALSE(dir_.Exists("krobe.err"));
  EXPECT_EQ(dir_.Exists("comb.dat.lock"), c.lock_held);
}

// A window's size, and what --check says of it.
struct WindowCase {
  const char* name;
  unsigned short cols, rows;
  std::string says, problem;  // problem "": none
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class ConsoleWindow : public CheckScript, public ::testing::WithParamInterface<WindowCase> {};

// A local visit's console is the terminal --check runs on: a window smaller than 80 by 25 is
// named, as a problem the visit still runs with.
TEST_P(ConsoleWindow, SmallerThanTheScreenIsAProblemThatDoesNotFail) {
  const WindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32Of("0", "-1", "Node BBS").Text(), "32", ""));
  ASSERT_NO_FATAL_FAILURE(UseCheckScript(false));
  PtyOptions options;
  options.program = dir_ / "tumblecrest.sh";
  options.args = {drop_name_};
  options.cwd = dir_ / "node7";
  options.cols = c.cols;
  options.rows = c.rows;
  PtyProgram& door = StartOnTerminal({}, options);
  ASSERT_TRUE(Until([&] { return door.child().Reap() && !door.terminal().live(); },
                    "the end of --check"));
  const std::string report = WithoutCr(door.terminal().got());
  EXPECT_EQ(door.child().ExitStatus(), 0) << report;
  EXPECT_NE(report.find("Console: standard input and output, full-screen"), std::string::npos)
      << report;
  EXPECT_NE(report.find(c.says), std::string::npos) << report;
  if (c.problem.empty()) {
    EXPECT_NE(report.find("Problems: none"), std::string::npos) << report;
  } else {
    EXPECT_NE(report.find("  " + c.problem), std::string::npos) << report;
  }
  EXPECT_NE(report.find("A visit would run."), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ConsoleWindow,
    ::testing::Values(
        WindowCase{"Exact", 80, 25, "  80 columns by 25 rows\n", ""},
        WindowCase{"Larger", 132, 50, "  132 columns by 50 rows\n", ""},
        WindowCase{"OneRowShort", 80, 24,
                   "  80 columns by 24 rows, smaller than the 80 columns by 25 rows the console "
                   "needs",
                   "the console is 80 columns by 24 rows: the visit runs with the status bar and "
                   "the hot keys' row cut off; make the terminal at least 80 columns by 25 rows"},
        WindowCase{"OneColumnShort", 79, 25, "  79 columns by 25 rows, smaller than",
                   "the console is 79 columns by 25 rows"}),
    [](const auto& info) { return std::string(info.param.name); });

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
                   "standard input and output are a pseudo-terminal /dev/pts/",
                   "Console: headless", "Shell: off", "Problems: none"},
                  false, false, false, "enigma_door32.txt"},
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
                   "Console: headless; standard input is /dev/null",
                   "Problems: none"},
                  false, false, false, "synchronet_socket.txt"},
        CheckCase{"SynchronetSocketByHand", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("2", "16", kSynchronet); },
                  "32", "", {}, 1,
                  {"Caller's line: handle 16 is not open here: --check cannot see the host's "
                   "descriptor from here",
                   "  where the host passes it: the socket at handle 16, raw: the host has "
                   "decoded telnet (Synchronet's convention)",
                   "handle 16 is not open where --check runs"},
                  false, false, false, "synchronet_socket_by_hand.txt"},
        CheckCase{"TelnetSocketByHand", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("2", "9", "Mystic BBS 1.12"); },
                  "32", "", {}, 1,
                  {"  where the host passes it: the socket at handle 9, speaking telnet (the "
                   "default)"}},
        CheckCase{"SynchronetStandardIoWatchedBySysop", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", "-1", kSynchronet); },
                  "32", "", {}, 0,
                  {"Console: a pseudo-terminal /dev/pts/", ", named by TUMBLECREST_CONSOLE",
                   "  its size is not told, as --check does not open it (the console needs 80 "
                   "columns by 25 rows)",
                   "Problems: none"},
                  false, true},
        CheckCase{"LockHeldByAnotherNode", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 0,
                  {"Lock comb.dat.lock: held by another process now"}, false, false, true},
        CheckCase{"EnvyWithItsOwnSocket", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door32 = Door32Of("0", kOwnSocket, "Envy 0.1-6c10b02"); },
                  "32", "door32.sys", {}, 0,
                  {"Caller's line: standard input and output (Envy's convention",
                   " (line 2): unused, as comm type 0 says", "Problems: none"}},
        CheckCase{"WwivWithSecondsLeft", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) {
                    f.door32 = Door32Of("0", kOwnSocket, "WWIV 5.9.0");
                    f.door32.minutes = "15180";
                  },
                  "32", "door32.sys", {}, 0,
                  {"253 minutes (line 9 holds seconds: 15180)",
                   " (line 2): unused, as comm type 0 says", "Problems: none"}},
        CheckCase{"DoorSysWithThePortMap", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) { f.door_sys.port = "COM1"; }, "3", "",
                  {"TUMBLECREST_COM1=stdio"}, 0,
                  {"  caller Joe Caller, 45 minutes, rate 2400, remote, node 1",
                   "Caller's line: \"COM1\" (line 1), COM1 through the port map, standard "
                   "input and output (TUMBLECREST_COM1=stdio)",
                   "Problems: none"},
                  false, false, false, "door_sys_port_map.txt"},
        CheckCase{"ControlBytesInPathsAndSettings", CheckCase::Run::kTerminal,
                  [](DoorFiles& f) {
                    f.cfg.locked_rate = "19200\x1b[2J";
                    f.cfg.ansi_bulletin = "win\x1b]0;x\x07.ans";
                  },
                  "3", "DOOR\x1b[31m", {}, 1,
                  {"  5 locked rate: 19200?[2J (the port's rate)",
                   "  7 ANSI bulletin: win?]0;x?.ans", "the port locked at 19200?[2J",
                   "ANSI bulletin win?]0;x?.ans: directory . present",
                   "Drop file: ", "/node7/DOOR?[31m: DOOR.SYS (by configuration line 6)"}},
        CheckCase{"ControlBytesInThePortMap", CheckCase::Run::kTerminal, NoChange, "3", "",
                  {"TUMBLECREST_COM1=/dev/tty\x1b[5m\x07"}, 1,
                  {"the serial device /dev/tty?[5m? (TUMBLECREST_COM1=/dev/tty?[5m?)"}},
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
                  {"  note: the drop file's name says DOOR32.SYS, configuration line 6 says "
                   "\"3\": the name decides: DOOR32.SYS",
                   "Problems: none"}},
        CheckCase{"DropFileTwoDaysOld", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 0,
                  {", 11 lines, written 2 days ago",
                   "the drop file was written 2 days ago: it is probably not this caller's"},
                  false, false, false, "old_drop_file.txt", 2 * 86400 + 600},
        CheckCase{"DropFileAnHourOld", CheckCase::Run::kTerminal, NoChange, "32", "", {}, 0,
                  {", 11 lines, written 1 hour ago", "Problems: none"},
                  false, false, false, nullptr, 3600 + 59},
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
