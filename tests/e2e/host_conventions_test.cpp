// Hosts as they are, through the README's start script: visits the drop file calls local,
// played at the console or, where TUMBLECREST_COM0 or the host's own convention says so, with
// the caller on standard input and output; Synchronet's socket, on which telnet is decoded
// already; the drop file's name deciding its format; DOOR.SYS and CALLINFO.BBS as real hosts
// write them; the caller's name cut to 80; and DOOR32.SYS read by what each line means.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_sysop.h"

namespace tc::e2e {
namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A connected pair of stream sockets: `door` for the door to inherit, `host` the host's end.
struct SocketPair {
  SocketPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    door = fds[0];
    host = fds[1];
    ::fcntl(host, F_SETFD, FD_CLOEXEC);
  }
  ~SocketPair() {
    if (door >= 0) ::close(door);
    if (host >= 0) ::close(host);
  }
  // Bytes queued for `fd` to read.
  static int Unread(int fd) {
    int n = -1;
    ::ioctl(fd, FIONREAD, &n);
    return n;
  }
  int door = -1, host = -1;
};

class HostConventions : public Door32Host {
 protected:
  // The minutes field of the status bar on `s`.
  static std::string BarMinutes(const Screen& s) { return Trim(s.Text(24, 76, 5)); }

  // The caller quits at the intro; the door ends with 0 and reports nothing. (The goodbye's
  // text without its guillemets, which the console draws in UTF-8.)
  void QuitsAtTheIntro(PtyProgram& door) {
    ASSERT_TRUE(Prompting(door.screen(), kIntroPrompt));
    door.Type("q\r\r");
    EXPECT_TRUE(Until([&] { return door.screen().Shows("Closing Door and Returning you to"); },
                      "the goodbye line"));
    EXPECT_TRUE(Exits(door.child(), 0));
    EXPECT_FALSE(dir_.Exists("krobe.err")) << File("krobe.err");
  }
};

// Comm type 0 from a host with no convention of its own: the visit is the sysop's, played
// full-screen on the terminal the door runs on, status bar and all.
TEST_F(HostConventions, LocalDoor32VisitIsPlayedAtTheConsole) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("0", "-1", drop_.caller)));
  PtyProgram& door = StartOnTerminal();
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  EXPECT_TRUE(Until(
      [&] {
        return s.Row(24).find(drop_.caller) != std::string::npos &&
               s.Row(24).find("(Local)") != std::string::npos;
      },
      "the status bar of a local visit"));
  EXPECT_EQ(BarMinutes(s), "44");
  QuitsAtTheIntro(door);
}

// The same at a console that sends a line feed for ENTER, as WWIV's local console does: the game
// is played to the win.
TEST_F(HostConventions, LocalDoor32VisitAtAConsoleThatSendsLineFeeds) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("0", "-1", drop_.caller)));
  PtyOptions options;
  options.encoding = Screen::Encoding::kUtf8;  // the console's own drawing
  PtyProgram& door = StartOnTerminal({}, options);
  const Screen& s = door.screen();
  const Typist type = [&](std::string_view keys) {
    std::string sent(keys);
    std::replace(sent.begin(), sent.end(), '\r', '\n');
    door.Type(sent);
  };
  ASSERT_NO_FATAL_FAILURE(ReachesTheGame(s, type, "c\r"));
  type("p;12;34;56\r");
  ASSERT_TRUE(At(s, 14, 20, kPause));
  type("\r");
  ASSERT_TRUE(At(s, 20, 1, kPause));
  type("\r");
  EXPECT_TRUE(Until([&] { return s.Shows("Closing Door and Returning you to"); },
                    "the goodbye line"));
  EXPECT_TRUE(Exits(door.child(), 0));
  WinRecorded();
}

// The same with no terminal on standard input and output and no TUMBLECREST_CONSOLE: nobody
// could play it, so it ends in the error report at once, not at the time limit.
TEST_F(HostConventions, LocalVisitWithNoTerminalEndsAtOnceInTheErrorReport) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("0", "-1", drop_.caller)));
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  Child& door = StartWithHandle(null, 5);
  ::close(null);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Exits(door, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(File("krobe.err").find("ERROR 99"), std::string::npos) << File("krobe.err");
  EXPECT_EQ(File("comb.dat"), comb_.Text());
}

// Comm type 0 with the caller on standard input and output: by TUMBLECREST_COM0, or by the
// convention of the host line 4 names. Envy's and WWIV's handle is their own socket to the
// caller, which the door leaves alone; WWIV's minutes are seconds.
struct StandardIoHost {
  const char* name;
  const char* host;
  const char* drop_name;
  bool socket_handle;
  const char* minutes;
  const char* setting;  // "" for none
  const char* bar_minutes;
  // The host gives only the node number, to this README script, in the BBS's own folder whose
  // tmp/NODE/ holds the drop file ("" for none: the drop file's path to the start script).
  const char* node_script = "";
};

class StandardIoHostVisit : public HostConventions,
                            public ::testing::WithParamInterface<StandardIoHost> {};

TEST_P(StandardIoHostVisit, WonByTheCallerOnStandardInputAndOutput) {
  const StandardIoHost& c = GetParam();
  SocketPair host_socket;
  const std::string host_bytes = "the host's own traffic";
  ASSERT_EQ(::write(host_socket.host, host_bytes.data(), host_bytes.size()),
            static_cast<ssize_t>(host_bytes.size()));
  Door32Lines lines;
  lines.comm = "0";
  lines.handle = c.socket_handle ? std::to_string(host_socket.door) : "-1";
  lines.host = c.host;
  lines.alias = drop_.caller;
  lines.minutes = c.minutes;
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(lines.Text(), "32", c.drop_name));
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  std::vector<std::string> env = {"TUMBLECREST_CONSOLE=" + sysop.name()};
  if (*c.setting) env.push_back(c.setting);
  PtyOptions options;
  if (*c.node_script) {
    const std::string script = ReadmeScript(c.node_script);
    ASSERT_FALSE(script.empty()) << "no " << c.node_script << " in the README";
    dir_.Write(c.node_script, script);
    ::chmod((dir_ / c.node_script).c_str(), 0755);
    std::filesystem::create_directories(dir_ / "bbs/tmp/7");
    std::filesystem::rename(dir_ / ("node7/" + std::string(c.drop_name)),
                            dir_ / ("bbs/tmp/7/" + std::string(c.drop_name)));
    options.program = dir_ / c.node_script;
    options.args = {"7"};
    options.cwd = dir_ / "bbs";
  }
  PtyProgram& door = StartOnTerminal(env, options);
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  EXPECT_TRUE(Until([&] { return BarMinutes(sysop.screen()) == c.bar_minutes; },
                    std::string("the minutes ") + c.bar_minutes + " on the sysop's bar"));
  door.Type("c\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, [&](std::string_view keys) { door.Type(keys); }));
  EXPECT_TRUE(Exits(door.child(), 0));
  WinRecorded();
  // The host's socket: nothing of it read, nothing written to it.
  EXPECT_EQ(SocketPair::Unread(host_socket.door), static_cast<int>(host_bytes.size()));
  EXPECT_EQ(SocketPair::Unread(host_socket.host), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, StandardIoHostVisit,
    ::testing::Values(
        StandardIoHost{"Com0Stdio", "Node BBS 1.2", "DOOR32.SYS", false, "45",
                       "TUMBLECREST_COM0=stdio", "44"},
        StandardIoHost{"Synchronet", "Synchronet BBS for Linux  Version 3.22a", "DOOR32.SYS",
                       false, "45", "", "44"},
        StandardIoHost{"Envy", "Envy 0.1-6c10b02", "door32.sys", true, "45", "", "44",
                       "envy.sh"},
        StandardIoHost{"Wwiv", "WWIV 5.9.0", "door32.sys", true, "15180", "", "252"}),
    [](const auto& info) { return std::string(info.param.name); });

// Envy's drop folder is the `temp path` of its envy.ini (tmp without one), under the BBS's own
// folder where Envy starts envy.sh. The other folder holds an earlier caller's drop file, as
// Envy leaves them: the door plays as the caller of the folder Envy names, never the other.
struct EnvyFolder {
  const char* name;
  const char* ini;     // envy.ini in the BBS's folder, "@" standing for that folder; null: none
  const char* folder;  // where Envy writes the drop files, "@" standing for the BBS's folder
  const char* stale;   // the folder holding the earlier caller's drop file
};

class EnvyDropFolder : public HostConventions, public ::testing::WithParamInterface<EnvyFolder> {
 protected:
  std::string Resolved(const char* text) const {
    std::string s = text;
    for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@'))
      s.replace(at, 1, dir_.path() + "/bbs");
    return s;
  }
};

TEST_P(EnvyDropFolder, IsTheTempPathOfEnvyIni) {
  const EnvyFolder& c = GetParam();
  SocketPair host_socket;
  Door32Lines lines;
  lines.comm = "0";
  lines.handle = std::to_string(host_socket.door);
  lines.host = "Envy 0.1-6c10b02";
  lines.alias = drop_.caller;
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(lines.Text(), "32", "door32.sys"));
  const std::string script = ReadmeScript("envy.sh");
  ASSERT_FALSE(script.empty()) << "no envy.sh in the README";
  dir_.Write("envy.sh", script);
  ::chmod((dir_ / "envy.sh").c_str(), 0755);
  const std::filesystem::path bbs = dir_ / "bbs", folder = Resolved(c.folder),
                              stale = Resolved(c.stale);
  std::filesystem::create_directories(folder / "7");
  std::filesystem::rename(dir_ / "node7/door32.sys", folder / "7/door32.sys");
  std::filesystem::create_directories(stale / "7");
  lines.alias = "Earlier Caller";
  std::ofstream(stale / "7/door32.sys", std::ios::binary) << lines.Text();
  if (c.ini) dir_.Write("bbs/envy.ini", Resolved(c.ini));
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  PtyOptions options;
  options.program = dir_ / "envy.sh";
  options.args = {"7"};
  options.cwd = bbs;
  PtyProgram& door = StartOnTerminal({"TUMBLECREST_CONSOLE=" + sysop.name()}, options);
  ASSERT_NO_FATAL_FAILURE(SeesIntro(door.screen()));
  EXPECT_TRUE(Until([&] { return sysop.screen().Row(24).find(drop_.caller) != std::string::npos; },
                    "this caller's name on the sysop's bar"));
  EXPECT_FALSE(sysop.screen().Shows("Earlier Caller")) << Dump();
  QuitsAtTheIntro(door);
}

INSTANTIATE_TEST_SUITE_P(
    Ini, EnvyDropFolder,
    ::testing::Values(
        EnvyFolder{"TempPathNodes", "[main]\nmax nodes = 4\n\n[paths]\ntemp path = nodes\n",
                   "@/nodes", "@/tmp"},
        EnvyFolder{"AsEnvyReadsIt", "[Paths]\r\nTemp Path : nodes ; moved from tmp\r\n",
                   "@/nodes", "@/tmp"},
        EnvyFolder{"AbsolutePath", "[paths]\ntemp path = @/../envy-temp/\n", "@/../envy-temp",
                   "@/tmp"},
        EnvyFolder{"NoTempPath", "[paths]\ndata path = data\n", "@/tmp", "@/nodes"},
        EnvyFolder{"TempPathOfAnotherSection", "[main]\ntemp path = nodes\n[paths]\n", "@/tmp",
                   "@/nodes"},
        EnvyFolder{"NoEnvyIni", nullptr, "@/tmp", "@/nodes"}),
    [](const auto& info) { return std::string(info.param.name); });

// An inherited socket: Synchronet's carries 8-bit data, on which it has decoded telnet itself;
// any other host's is a telnet connection, negotiated and with 255 doubled.
struct SocketHost {
  const char* name;
  const char* host;
  const char* typed;  // at the intro prompt
  const char* echo;   // what the caller sees of it
  bool negotiates;
};

class SocketHostVisit : public HostConventions, public ::testing::WithParamInterface<SocketHost> {};

TEST_P(SocketHostVisit, ByteTwoFiftyFiveAsTheHostHandlesIt) {
  const SocketHost& c = GetParam();
  SocketPair line;
  Door32Lines lines;
  lines.comm = "2";
  lines.handle = "5";
  lines.host = c.host;
  lines.alias = drop_.caller;
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(lines.Text()));
  Child& door = StartWithHandle(line.door, 5);
  ::close(line.door);
  line.door = -1;
  Channel caller(line.host, nullptr);
  line.host = -1;
  Watch(caller);
  ShowLog("the caller's bytes", caller);
  ASSERT_TRUE(Until([&] { return caller.got().find(kIntroPrompt) != std::string::npos; },
                    "the intro prompt"));
  EXPECT_EQ(caller.got()[0] == '\xff', c.negotiates) << caller.got().substr(0, 12);
  // The keys first, and their echo, then the line's end: typed together, the echo of keys
  // that the next screen covers at once would not be drawn at all.
  const std::string typed = c.typed;
  WriteAllTo(caller.fd(), typed.substr(0, typed.size() - 1));
  ASSERT_TRUE(Until([&] { return EchoAfter(caller.got(), kIntroPrompt) == c.echo; },
                    "the echo of the answer"));
  WriteAllTo(caller.fd(), "\r");
  ASSERT_TRUE(Until(
      [&] { return caller.got().find("Version", caller.got().find(kIntroPrompt)) != std::string::npos; },
      "the title after the answer"));
  caller.Close();  // the caller hangs up
  EXPECT_TRUE(Exits(door, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, SocketHostVisit,
    ::testing::Values(SocketHost{"Synchronet", "Synchronet BBS for Linux  Version 3.22a",
                                 "\xffq\r", "\xffq", false},
                      SocketHost{"OtherHost", "Node BBS 1.2", "\xff\xffq\r", "\xff\xffq", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The drop file's name says DOOR32.SYS, configuration line 6 says 3: the name wins.
TEST_F(HostConventions, FileNamedDoor32SysIsReadAsOneWhateverLineSixSays) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "-1", drop_.caller), "3", "DOOR32.SYS"));
  QuitsAtTheIntro(StartOnTerminal());
}

// DOOR.SYS and CALLINFO.BBS as real hosts write them.
TEST_F(HostConventions, DoorSysPortWithoutTheColonAndNoDefinitionFileForAPortOnStandardIo) {
  drop_.port = "COM4";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(drop_.Text(), "3"));
  ASSERT_FALSE(dir_.Exists("COM4.DEF"));
  QuitsAtTheIntro(StartOnTerminal({"TUMBLECREST_COM4=stdio"}));
}

TEST_F(HostConventions, DoorSysCom0WithoutTheColonIsLocalAndShowsAtMost9999Minutes) {
  drop_.port = "COM0";
  drop_.minutes = "32756";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(drop_.Text(), "3"));
  PtyProgram& door = StartOnTerminal();
  ASSERT_TRUE(Until([&] { return door.screen().Row(24).find("(Local)") != std::string::npos; },
                    "the status bar of a local visit"));
  EXPECT_EQ(BarMinutes(door.screen()), "9999");
  QuitsAtTheIntro(door);
}

TEST_F(HostConventions, CallinfoRateCodeOutsideTheTableTakesTheRateOfLine31) {
  CallInfo callinfo;
  callinfo.rate_code = "6";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(callinfo.Text(), "2", "CALLINFO.BBS"));
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  PtyProgram& door =
      StartOnTerminal({"TUMBLECREST_COM1=stdio", "TUMBLECREST_CONSOLE=" + sysop.name()});
  EXPECT_TRUE(At(sysop.screen(), 24, 60, "(38400)"));
  QuitsAtTheIntro(door);
}

// A caller's name of 100 characters is taken in as its first 80.
TEST_F(HostConventions, LongCallerNameIsCutTo80) {
  const std::string name(100, 'N');
  drop_.caller = name.substr(0, 80);
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "-1", name)));
  PtyProgram& door = StartOnTerminal();
  ASSERT_NO_FATAL_FAILURE(
      ReachesTheGame(door.screen(), [&](std::string_view keys) { door.Type(keys); }, "c\r"));
  door.HangUp();
  EXPECT_TRUE(Exits(door.child(), 0));
  EndedWithoutAWin();
}

// DOOR32.SYS files that odd hosts write, all played: blanks around the numeric lines, rates
// that mean nothing on a terminal, and every form of line end.
struct OddDoor32 {
  const char* name;
  Door32Lines lines;
};

Door32Lines With(void (*change)(Door32Lines&)) {
  Door32Lines lines;
  lines.alias = "Joe Caller";
  change(lines);
  return lines;
}

class OddDoor32Visit : public HostConventions, public ::testing::WithParamInterface<OddDoor32> {};

TEST_P(OddDoor32Visit, IsPlayed) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(GetParam().lines.Text()));
  QuitsAtTheIntro(StartOnTerminal());
}

INSTANTIATE_TEST_SUITE_P(
    Files, OddDoor32Visit,
    ::testing::Values(
        OddDoor32{"RateTenMillion", With([](Door32Lines& l) { l.rate = "10000000"; })},
        OddDoor32{"RateLargestLong", With([](Door32Lines& l) { l.rate = "2147483647"; })},
        OddDoor32{"RateMinusOne", With([](Door32Lines& l) { l.rate = "-1"; })},
        OddDoor32{"RateWithAFraction", With([](Door32Lines& l) { l.rate = "38400.5"; })},
        OddDoor32{"BlanksAroundNumbers", With([](Door32Lines& l) {
                    l.comm = "2 ";
                    l.handle = " -1 ";
                    l.rate = " 38400";
                    l.minutes = "45 ";
                    l.node = " 7 ";
                  })},
        OddDoor32{"LfCrLineEnds", With([](Door32Lines& l) { l.end = "\n\r"; })},
        OddDoor32{"CrLfLineEnds", With([](Door32Lines& l) { l.end = "\r\n"; })},
        OddDoor32{"CrLineEnds", With([](Door32Lines& l) { l.end = "\r"; })}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e
