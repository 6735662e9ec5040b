// The visit start-up: the configuration files, the drop file and the caller profile, and whole
// visits from the command tail to the first prompt of the game and out again.
#include <gtest/gtest.h>

#include "door/text_forms.h"
#include "frame/config_file.h"
#include "frame/door_frame.h"
#include "frame/drop_file.h"
#include "platform/failure.h"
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
  EXPECT_EQ(RunCommandTail(d.platform, "NODE1.CFG", "node1.cfg"), 0);
  EXPECT_EQ(d.links.opened_with, "COM1:38400,N,8,1,CS,DS,CD");
}

TEST_F(FrameTest, RemoteVisitOnCallinfoWithALockedRate) {
  PutFile("NODE2.CFG", Config(SamplePath("CALLINFO.BBS"), "19200", "2"));
  d.links.CallerTypes("q\r\r");
  EXPECT_EQ(Run("NODE2.CFG"), 0);
  // Rate code 6 is none of the table's: the port at the locked rate, no link label.
  EXPECT_EQ(d.links.opened_with, "COM1:19200,N,8,1,CS,DS,CD");
  EXPECT_EQ(v.call.LinkLabel, "");
  EXPECT_EQ(v.call.CallDeadline, start + 44 * 60);
}

TEST_F(FrameTest, UnknownHostVersionIsRefused) {
  PutFile("NODE1.CFG", Config(SamplePath("DOOR.SYS"), "NO", "4"));
  EXPECT_EQ(Run("NODE1.CFG"), 1);
  EXPECT_EQ(d.ScreenRow(1), "Host version \"4\" in NODE1.CFG is not supported: it must be 2 or 3.");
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
