// The visit start-up: the configuration files, the drop file and the caller profile, and whole
// visits from the command tail to the first prompt of the game and out again.
#include <gtest/gtest.h>

#include "door/text_forms.h"
#include "frame/command_line.h"
#include "frame/config_file.h"
#include "frame/door_frame.h"
#include "frame/drop_file.h"
#include "platform/system/failure.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

const std::string kConfig =
    "Test BBS\r\nSam\r\nSysop\r\nDROP.TXT\r\nNO\r\n3\r\nansi.bul\r\nmono.bul\r\n";

std::string Config(const std::string& drop, const std::string& locked, const std::string& host) {
  return "Node BBS\r\nNed\r\nNode\r\n" + drop + "\r\n" + locked + "\r\n" + host +
         "\r\nnode-ansi.bul\r\nnode-mono.bul\r\n";
}

std::string Lines(int count, const std::string& end = "\n") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + end;
  return s;
}

// A working directory with krobe.cfg and a game file, and a door on the fake platform.
struct FrameTest : ::testing::Test {
  FrameTest() {
    PutFile("krobe.cfg", kConfig);
    PutFile("comb.dat",
            "3\r\n5\r\n7\r\n\"A prize\"\r\n\"NO\"\r\n\"\"\r\n\"\"\r\n\"Nobody\"\r\n10\r\n"
            "\"01-01-1994\"\r\n5\r\n");
  }
  ScratchDir dir;
  FakeDoor d;
  Visit& v = d.visit;
  float start = static_cast<float>(SecondsOfTimeText(d.clock.Now().time));

  int Run(const std::string& tail) {
    v.call.CommandTail = tail;
    return RunVisit(v);
  }
};

TEST_F(FrameTest, ConfigLinesTakenWhole) {
  PutFile("krobe.cfg",
          " Blank, first\r\nA\r\nB\r\n\"C:\\WC\\Callinfo.bbs\"\r\nno\r\n2 \r\nP7\r\nP8");
  ReadConfig(v, "krobe.cfg");
  EXPECT_EQ(v.config.BbsName, " Blank, first");
  EXPECT_EQ(v.config.DropFilePath, "\"C:\\WC\\Callinfo.bbs\"");
  EXPECT_EQ(v.config.LockedRate, "no");
  EXPECT_EQ(v.config.HostVersion, "2 ");
  EXPECT_EQ(v.config.MonoBulletinPath, "P8") << "the last line needs no line end";
}

TEST_F(FrameTest, NamedConfigReplacesTheFirstSixLines) {
  PutFile("NODE1.CFG", Config("N1.SYS", "19200", "2") + "a ninth line\r\n");
  ReadConfig(v, "krobe.cfg");
  ReadConfig(v, "NODE1.CFG");
  const DoorConfig& c = v.config;
  EXPECT_EQ(c.BbsName, "Node BBS");
  EXPECT_EQ(c.SysopFirstName, "Ned");
  EXPECT_EQ(c.SysopLastName, "Node");
  EXPECT_EQ(c.DropFilePath, "N1.SYS");
  EXPECT_EQ(c.LockedRate, "19200");
  EXPECT_EQ(c.HostVersion, "2");
  EXPECT_EQ(c.AnsiBulletinPath, "ansi.bul");
  EXPECT_EQ(c.MonoBulletinPath, "mono.bul");
}

TEST_F(FrameTest, ShortConfigFailsBeforeChangingAnything) {
  PutFile("NODE1.CFG", Lines(7, "\r\n"));
  ReadConfig(v, "krobe.cfg");
  try {
    ReadConfig(v, "NODE1.CFG");
    ADD_FAILURE() << "seven lines read";
  } catch (const PlatformFailure& f) {
    EXPECT_EQ(f.code(), kInputPastEnd);
  }
  EXPECT_EQ(v.config.BbsName, "Test BBS");
}

TEST_F(FrameTest, DropFileLines) {
  struct Case {
    std::string bytes;
    std::string line1, line52, line53, line80;
  };
  const Case cases[] = {
      {Lines(52), "line 1", "line 52", "", ""},
      {Lines(90), "line 1", "line 52", "line 53", "line 80"},
      {"only line", "only line", "", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    FakeDoor fresh;
    PutFile("DROP.TXT", c.bytes);
    fresh.visit.config.DropFilePath = "DROP.TXT";
    ReadDropFile(fresh.visit);
    const DropFileLines& l = fresh.visit.drop;
    EXPECT_EQ(l[1], c.line1);
    EXPECT_EQ(l[52], c.line52);
    EXPECT_EQ(l[53], c.line53);
    EXPECT_EQ(l[80], c.line80);
  }
}

TEST_F(FrameTest, CallerProfile) {
  struct Case {
    std::string host;
    int line;
    std::string text;
    bool link;
    std::string port;
  };
  const Case cases[] = {
      {"2", 28, "LOCAL", false, ""},    {"2", 28, "Local", true, "COM2"},
      {"3", 1, "COM0:", false, ""},     {"3", 1, "COM0: ", true, "COM0: "},
      {"3", 1, "COM2:", true, "COM2:"},
  };
  for (const Case& c : cases) {
    FakeDoor fresh;
    Visit& f = fresh.visit;
    f.config.HostVersion = c.host;
    f.drop[1] = "Ann Host2";
    f.drop[10] = "Bob Host3";
    f.drop[29] = "COM2";
    f.drop[c.line] = c.text;
    EXPECT_EQ(TakeCallerProfile(f), c.link) << c.text;
    EXPECT_EQ(f.call.IsLocal, c.link ? 0 : 1) << c.text;
    EXPECT_EQ(f.call.LinkLabel, c.link ? "" : "Local") << c.text;
    EXPECT_EQ(f.call.PortName, c.port) << c.text;
    if (c.line == 1 && c.text != "COM0:") continue;  // line 1 holds the port then
    EXPECT_EQ(f.call.CallerName, c.host == "2" ? "Ann Host2" : "Bob Host3") << c.text;
  }
}

TEST_F(FrameTest, LocalVisit) {
  d.keys.Type("q\r\r");
  EXPECT_EQ(Run("LOCAL"), 0);
  EXPECT_EQ(v.call.CallerName, "SysOp");
  EXPECT_EQ(v.call.LinkLabel, "Local");
  EXPECT_EQ(v.call.CallDeadline, start + 998 * 60);
  EXPECT_EQ(d.links.opened_with, "");
  EXPECT_EQ(d.links.Sent(), "");
  EXPECT_EQ(d.links.ports[kControl], 0);
  EXPECT_FALSE(FileBytes("krobe.err"));
}

TEST_F(FrameTest, LocalVisitLeavesF7Untrapped) {
  d.keys.Type("q\r");
  d.keys.Press(KeyEvent::Function(7));  // would chat on a link; here it is an ignored key
  d.keys.Type("\x1b\r");                // the ESC would end such a chat
  EXPECT_EQ(Run("LOCAL"), 0);
  EXPECT_EQ(RowWith(d, "Sysop CHAT active"), 0);
}

TEST_F(FrameTest, DropFileMarksTheCallLocal) {
  std::string callinfo = *FileBytes(SamplePath("CALLINFO.BBS"));
  callinfo.replace(callinfo.find("REMOTE\n"), 6, "LOCAL");
  PutFile("CALLINFO.BBS", callinfo);
  PutFile("NODE1.CFG", Config("CALLINFO.BBS", "NO", "2"));
  d.keys.Type("q\r\r");
  EXPECT_EQ(Run("NODE1.CFG"), 0);
  EXPECT_EQ(v.call.CallerName, "Joe Caller");
  EXPECT_EQ(v.call.LinkLabel, "Local");
  EXPECT_EQ(v.call.CallDeadline, start + 44 * 60);
  EXPECT_EQ(d.links.opened_with, "");
}

TEST_F(FrameTest, RemoteVisitOnDoorSys) {
  PutFile("NODE1.CFG", Config(SamplePath("DOOR.SYS"), "NO", "3"));
  d.links.CallerTypes("q\r\r");
  EXPECT_EQ(Run("NODE1.CFG"), 0);
  EXPECT_EQ(d.links.opened_with, "COM1:38400,N,8,1,CS,DS,CD");
  EXPECT_EQ(v.call.CallerName, "Joe Caller");
  EXPECT_EQ(v.call.LinkLabel, "38400");
  EXPECT_EQ(v.call.CallDeadline, start + 44 * 60);
  EXPECT_NE(d.links.Sent().find("Selection----->q\r\n"), std::string::npos);
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

// The tail is upper-cased to choose the mode, but a Linux file name has case: the named file is
// opened as typed.
TEST_F(FrameTest, NamedConfigOpenedUnderItsNameAsTyped) {
  PutFile("node1.cfg", Config(SamplePath("DOOR.SYS"), "NO", "3"));
  d.links.CallerTypes("q\r\r");
  EXPECT_EQ(RunTail(d.platform, "NODE1.CFG", "node1.cfg"), 0);
  EXPECT_EQ(d.links.opened_with, "COM1:38400,N,8,1,CS,DS,CD");
}

TEST_F(FrameTest, RemoteVisitOnCallinfoWithALockedRate) {
  PutFile("NODE2.CFG", Config(SamplePath("CALLINFO.BBS"), "19200", "2"));
  d.links.CallerTypes("q\r\r");
  EXPECT_EQ(Run("NODE2.CFG"), 0);
  // Rate code 6 is none of the table's: the port at the locked rate, the label from line 31.
  EXPECT_EQ(d.links.opened_with, "COM1:19200,N,8,1,CS,DS,CD");
  EXPECT_EQ(v.call.LinkLabel, "38400");
  EXPECT_EQ(v.call.CallDeadline, start + 44 * 60);
}

// A DOOR32.SYS as a host writes it: comm type, handle, rate, BBS software, user record, real
// name, alias, security level, minutes left, emulation, node.
std::string Door32(const std::string& comm, const std::string& handle, const std::string& alias,
                   const std::string& end = "\n") {
  std::string s;
  for (const std::string& line : {comm, handle, std::string("38400"), std::string("Host BBS 1.0"),
                                  std::string("17"), std::string("Joe Caller"), alias,
                                  std::string("100"), std::string("45"), std::string("1"),
                                  std::string("3")})
    s += line + end;
  return s;
}

TEST_F(FrameTest, VisitsOnDoor32Sys) {
  struct Case {
    const char* what;
    std::string file;
    long handle;  // -2: no line opened
    bool serial;
    const char* caller;
  };
  const Case cases[] = {
      {"telnet socket", Door32("2", "5", "Joey"), 5, false, "Joey"},
      {"serial, no handle, CR LF", Door32("1", "-1", "Joey", "\r\n"), -1, true, "Joey"},
      {"blank alias", Door32("2", "0", "  "), 0, false, "Joe Caller"},
      // Blanks around the numeric lines are ignored alike.
      {"blanks around comm type and handle", Door32(" 2 ", " 5 ", "Joey"), 5, false, "Joey"},
      {"local", Door32("0", "0", "Joey"), -2, false, "Joey"},
  };
  for (const Case& c : cases) {
    FakeDoor fresh;
    PutFile("DOOR32.SYS", c.file);
    PutFile("NODE1.CFG", Config("DOOR32.SYS", "NO", "32"));
    fresh.links.CallerTypes("q\r\r");
    fresh.keys.Type("q\r\r");
    fresh.visit.call.CommandTail = "NODE1.CFG";
    EXPECT_EQ(RunVisit(fresh.visit), 0) << c.what;
    EXPECT_EQ(fresh.links.opened_handle, c.handle) << c.what;
    EXPECT_EQ(fresh.links.opened_serial, c.serial) << c.what;
    EXPECT_EQ(fresh.links.opened_with, c.handle == -2 ? "" : "COM1:38400") << c.what;
    EXPECT_EQ(fresh.visit.call.LinkLabel, c.handle == -2 ? "Local" : "38400") << c.what;
    EXPECT_EQ(fresh.visit.call.CallerName, c.caller) << c.what;
    EXPECT_EQ(fresh.visit.call.CallDeadline, start + 44 * 60) << c.what;
  }
}

TEST_F(FrameTest, BadDoor32SysEndsInTheErrorReport) {
  struct Case {
    const char* what;
    std::string file;
    int code;
    const char* first_line;
  };
  const Case cases[] = {
      {"comm type 7", Door32("7", "5", "Joey"), 93, "DOOR32.SYS comm type must be 0, 1 or 2"},
      {"handle that is no number", Door32("2", "COM1", "Joey"), 97,
       "DOOR32.SYS handle must be a whole number"},
      {"handle with a tab", Door32("2", "7\t", "Joey"), 97,
       "DOOR32.SYS handle must be a whole number"},
      {"five lines", "2\n5\n38400\nHost BBS\n17\n", 62,
       "DOOR32.SYS has 5 lines: a DOOR32.SYS has 11."},
  };
  for (const Case& c : cases) {
    FakeDoor fresh;
    PutFile("DOOR32.SYS", c.file);
    PutFile("NODE1.CFG", Config("DOOR32.SYS", "NO", "32"));
    std::remove("krobe.err");
    fresh.visit.call.CommandTail = "NODE1.CFG";
    EXPECT_EQ(RunVisit(fresh.visit), 1) << c.what;
    EXPECT_EQ(fresh.ScreenRow(1), c.first_line) << c.what;
    EXPECT_EQ(RowWith(fresh, "Error  " + std::to_string(c.code) + " in line  0"), 3) << c.what;
    EXPECT_EQ(fresh.links.opened_handle, -2) << c.what;
    ASSERT_TRUE(FileBytes("krobe.err")) << c.what;
    EXPECT_NE(FileBytes("krobe.err")->find("ERROR " + std::to_string(c.code)), std::string::npos);
  }
}

// One configuration for every node: the host names each node's drop file on the command line.
TEST_F(FrameTest, DropFileOnTheCommandLineReplacesLineFour) {
  PutFile("NODE7.SYS", Door32("2", "-1", "Node Seven"));
  PutFile("NODE1.CFG", Config("NOSUCH.SYS", "NO", "32"));
  d.links.CallerTypes("q\r\r");
  EXPECT_EQ(RunTail(d.platform, "NODE1.CFG", "NODE1.CFG", "NODE7.SYS"), 0);
  EXPECT_EQ(d.links.opened_with, "COM1:38400");
  EXPECT_FALSE(FileBytes("krobe.err"));
}

TEST(CommandLineTest, OptionsBeforeTheTail) {
  using A = CommandLine::Action;
  struct Case {
    std::vector<const char*> args;
    A action;
    const char* drop_file;
    const char* as_typed;
    const char* tail;
  };
  const Case cases[] = {
      {{"--help"}, A::kHelp, "", "", ""},
      {{"--version", "node1.cfg"}, A::kVersion, "", "", ""},
      {{"--drop-file", "/bbs/node3/door32.sys", "node1.cfg"}, A::kRun, "/bbs/node3/door32.sys",
       "node1.cfg", "NODE1.CFG"},
      {{"--drop-file=/bbs/DOOR.SYS", "  local"}, A::kRun, "/bbs/DOOR.SYS", "local", "LOCAL"},
      {{"--drop-file"}, A::kBad, "", "", ""},
      // An empty path, and a word that looks like an option but is none, are no tail either.
      {{"--drop-file", "", "node1.cfg"}, A::kBad, "", "", ""},
      {{"--drop-file=", "node1.cfg"}, A::kBad, "", "", ""},
      {{"--dropfile", "node1.cfg"}, A::kBad, "", "", ""},
      {{"-", "node1.cfg"}, A::kBad, "", "", ""},
      {{"--help=all"}, A::kBad, "", "", ""},
      // Past the first word that is no option everything is the tail, as it always was.
      {{"node1.cfg", "--help"}, A::kRun, "", "node1.cfg --help", "NODE1.CFG --HELP"},
      {{"--", "--version"}, A::kRun, "", "--version", "--VERSION"},
      {{}, A::kRun, "", "", ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tumblecrest"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.action, c.action) << what;
    EXPECT_EQ(line.drop_file, c.drop_file) << what;
    EXPECT_EQ(line.as_typed, c.as_typed) << what;
    EXPECT_EQ(line.tail, c.tail) << what;
  }
}

// A drop file whose name is none of the three formats' own: line 6 decides, and 4 is none.
TEST_F(FrameTest, UnknownHostVersionIsRefused) {
  PutFile("NODE1.SYS", *FileBytes(SamplePath("DOOR.SYS")));
  PutFile("NODE1.CFG", Config("NODE1.SYS", "NO", "4"));
  EXPECT_EQ(Run("NODE1.CFG"), 1);
  EXPECT_EQ(d.ScreenRow(1), "Host version \"4\" in NODE1.CFG is not supported: it must be 2, 3 or 32.");
  EXPECT_EQ(d.ScreenRow(3), "Error  91 in line  0");
  EXPECT_EQ(d.links.opened_with, "");
  ASSERT_TRUE(FileBytes("krobe.err"));
  EXPECT_NE(FileBytes("krobe.err")->find("ERROR 91 at line 0"), std::string::npos);
}

TEST_F(FrameTest, LocalTestVisitDoesNotUseTheHostVersion) {
  PutFile("krobe.cfg", Config("", "NO", "4"));
  d.keys.Type("q\r\r");
  EXPECT_EQ(Run("LOCAL"), 0);
}

TEST_F(FrameTest, TailNamingNoFile) {
  EXPECT_EQ(Run("LOCAL "), 1);
  EXPECT_EQ(d.ScreenRow(1), "File not found");
}

}  // namespace
}  // namespace tc::test
