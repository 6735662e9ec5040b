// The fatal error handler: the report on both screens, its line in "krobe.err", DTR restored,
// and the ends it takes when something goes wrong on the way.
#include "frame/fatal_error.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/hot_keys.h"
#include "frame/door_frame.h"
#include "platform/system/failure.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

const std::string kNotify = "Please notify SYSOP: Pgm failure in The Tumblecrest";
const std::string kClosing = "\xAE Closing Tumblecrest and Returning to BBS -- Please Wait \xAF";
const std::string kErrorLine53 = "The Tumblecrest ERROR 53 at line 0 on 06-15-1994 at 21:04:33\r\n";

std::vector<std::string> Rows(const FakeDoor& d, int first, int last) {
  std::vector<std::string> rows;
  for (int r = first; r <= last; ++r) rows.push_back(d.ScreenRow(r));
  return rows;
}

TEST(FatalError, MissingConfigFile) {
  ScratchDir dir;
  FakeDoor d;
  d.visit.call.CommandTail = "LOCAL";
  EXPECT_EQ(RunVisit(d.visit), 1);
  EXPECT_EQ(Rows(d, 1, 6), (std::vector<std::string>{"File not found", kNotify,
                                                     "Error  53 in line  0", "", kClosing, ""}));
  EXPECT_EQ(d.console.model().At(5, 1).fg, 15);
  EXPECT_EQ(FileBytes("krobe.err"), kErrorLine53);
  EXPECT_EQ(d.links.opened_with, "");
  EXPECT_EQ(d.links.Sent(), "");
}

TEST(FatalError, ConfigFileOfSevenLines) {
  ScratchDir dir;
  PutFile("krobe.cfg", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
  FakeDoor d;
  d.visit.call.CommandTail = "LOCAL";
  EXPECT_EQ(RunVisit(d.visit), 1);
  EXPECT_EQ(Rows(d, 1, 4),
            (std::vector<std::string>{kNotify, "Error  62 in line  0", "", kClosing}));
  EXPECT_EQ(FileBytes("krobe.err"),
            "The Tumblecrest ERROR 62 at line 0 on 06-15-1994 at 21:04:33\r\n");
}

TEST(FatalError, EmptyCommandLine) {
  ScratchDir dir;
  PutFile("krobe.cfg", "BBS\r\nA\r\nB\r\nDOOR.SYS\r\nNO\r\n3\r\nP7\r\nP8\r\n");
  FakeDoor d;
  EXPECT_EQ(RunTail(d.platform, ""), 1);
  EXPECT_EQ(Rows(d, 1, 6), (std::vector<std::string>{"", "Invalid comand line parameters.", kNotify,
                                                     "Error  52 in line  0", "", kClosing}));
  // The report is in light magenta, the colour set after the message.
  EXPECT_EQ(d.console.model().At(3, 1).fg, 13);
  EXPECT_EQ(FileBytes("krobe.err"),
            "The Tumblecrest ERROR 52 at line 0 on 06-15-1994 at 21:04:33\r\n");
  EXPECT_EQ(d.links.opened_with, "");
}

TEST(FatalError, MissingDropFile) {
  ScratchDir dir;
  PutFile("krobe.cfg", "BBS\r\nA\r\nB\r\nNOWHERE.SYS\r\nNO\r\n3\r\nP7\r\nP8\r\n");
  PutFile("NODE1.CFG", "BBS\r\nA\r\nB\r\nNOWHERE.SYS\r\nNO\r\n3\r\nP7\r\nP8\r\n");
  FakeDoor d;
  d.visit.call.CommandTail = "NODE1.CFG";
  EXPECT_EQ(RunVisit(d.visit), 1);
  EXPECT_EQ(d.ScreenRow(1), "File not found");
  EXPECT_EQ(FileBytes("krobe.err"), kErrorLine53);
  EXPECT_EQ(d.links.opened_with, "");
}

// The cause, with the file the system could not find, a blank row below the fixed lines and
// on the sysop's console only; the same line is kept for standard error.
TEST(FatalError, TheCauseFollowsTheFixedLines) {
  ScratchDir dir;
  const std::string cfg = "BBS\r\nA\r\nB\r\nnode9/DOOR.SYS\r\nNO\r\n3\r\nP7\r\nP8\r\n";
  PutFile("krobe.cfg", cfg);
  PutFile("NODE1.CFG", cfg);
  FakeDoor d;
  d.visit.call.CommandTail = "NODE1.CFG";
  EXPECT_EQ(RunVisit(d.visit), 1);
  const std::string cause = "error 76: path not found: node9/DOOR.SYS";
  EXPECT_EQ(Rows(d, 1, 6), (std::vector<std::string>{kNotify, "Error  76 in line  0", "", kClosing,
                                                     "", cause}));
  EXPECT_EQ(d.visit.call.FailureText, cause);
  EXPECT_EQ(FileBytes("krobe.err"),
            "The Tumblecrest ERROR 76 at line 0 on 06-15-1994 at 21:04:33\r\n");
  EXPECT_EQ(d.links.Sent(), "");
}

TEST(FatalError, RemoteReportWithoutClearToSendWaits) {
  ScratchDir dir;
  DoorKit d;
  d.links.ports[kStatus] = 128;  // carrier but no clear-to-send
  d.links.ports[kControl] = 0x0A;
  d.visit.out.Line.Prefix = Sgr(14);  // pending from the interrupted step
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
  EXPECT_EQ(d.TakeSent(), Sgr(14) + "File not found\r\n" + kNotify + "\r\n" +
                              "Error  53 in line  0\r\n" + "\r\n" + Sgr(15) + kClosing + "\r\n");
  EXPECT_EQ(d.waiter.waits, 0);
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.links.ports[kControl], 0x0B);
}

TEST(FatalError, ErrorFileGainsOneLine) {
  ScratchDir dir;
  PutFile("krobe.err", "an older line\r\n");
  DoorKit d(false);
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
  EXPECT_EQ(FileBytes("krobe.err"), "an older line\r\n" + kErrorLine53);
}

TEST(FatalError, NotCutShortByTheClockOrTheHotKeys) {
  ScratchDir dir;
  DoorKit d;
  ArmHotKeys(d.visit);
  d.SecondsLeft(-10);
  d.keys.Press(KeyEvent::Function(10));  // the sysop's send-back would end the visit
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kDiskFull); }), 1);
  const std::string sent = d.TakeSent();
  EXPECT_EQ(sent.find("TIME LIMIT"), std::string::npos);
  EXPECT_EQ(sent.find("Sysop has requested"), std::string::npos);
  EXPECT_NE(sent.find(kClosing), std::string::npos);
  EXPECT_EQ(FileBytes("krobe.err"),
            "The Tumblecrest ERROR 61 at line 0 on 06-15-1994 at 21:04:33\r\n");
}

TEST(FatalError, AnErrorFileThatCannotBeWrittenDoesNotCutTheReportShort) {
  ScratchDir dir;
  std::filesystem::create_directory("krobe.err");  // cannot be appended to
  DoorKit d;
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
  EXPECT_EQ(d.TakeSent(), "File not found\r\n" + kNotify + "\r\nError  53 in line  0\r\n\r\n" +
                              "\x1b[1;37;40m" + kClosing + "\r\n");
  EXPECT_FALSE(d.links.open);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

// The registers dying with the line while the report is sent: they are tried once, then left
// alone, so the carrier tests and the DTR of the end cannot cut the rest of the report short.
TEST(FatalError, DeadRegistersAreLeftAloneForTheRestOfTheReport) {
  ScratchDir dir;
  DoorKit d;
  d.links.on_send = [&] {
    d.links.registers_dead = true;
    throw PlatformFailure(kDeviceIoError, "line: gone");
  };
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
  EXPECT_EQ(d.links.dead_register_uses, 1);
  for (const std::string& line : {kNotify, std::string("Error  53 in line  0"), kClosing}) {
    EXPECT_NE(d.RowWith(line), 0) << line;
  }
  EXPECT_NE(d.RowWith("error 53: file not found"), 0);
  EXPECT_EQ(FileBytes("krobe.err"), kErrorLine53);
  EXPECT_FALSE(d.links.open);
}

TEST(FatalError, EnteredOnlyOnce) {
  ScratchDir dir;
  DoorKit d;
  d.visit.call.Phase = VisitPhase::kReportingFailure;
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
  EXPECT_EQ(d.links.Sent(), "");
  EXPECT_FALSE(FileBytes("krobe.err"));
  EXPECT_FALSE(d.links.open);
}

// The carrier going, or the line failing, while the report is sent: the link is dropped, and
// the rest of the report is written locally and logged.
TEST(FatalError, LinkLostDuringTheReportLeavesTheRestLocalAndLogged) {
  struct Case {
    const char* what;
    void (*lose)(DoorKit&);
  } cases[] = {
      {"carrier dropped", [](DoorKit& d) { d.links.ports[kStatus] = 48; }},
      {"line failed", [](DoorKit&) { throw PlatformFailure(kDeviceIoError, "line: gone"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    DoorKit d;
    d.links.on_send = [&] { c.lose(d); };
    EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 1);
    EXPECT_EQ(d.TakeSent().rfind("File not found", 0), 0u);
    for (const std::string& line : {kNotify, std::string("Error  53 in line  0"), kClosing}) {
      EXPECT_NE(d.RowWith(line), 0) << line;
    }
    EXPECT_EQ(d.RowWith("Carrier Dropped"), 0);
    EXPECT_EQ(FileBytes("krobe.err"), kErrorLine53);
    EXPECT_FALSE(d.links.open);
    EXPECT_EQ(d.links.ports[kControl] & 1, 1);  // DTR still left up for the BBS
  }
}

}  // namespace
}  // namespace tc::test
