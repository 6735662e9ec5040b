// The serial link: the open text and link label from the drop file and configuration, the
// register addresses, the carrier and clear-to-send tests and DTR at the end.
#include "door/serial_link.h"

#include <gtest/gtest.h>

#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/line_input.h"
#include "door/output.h"
#include "frame/drop_file.h"
#include "frame/fatal_error.h"
#include "platform/system/failure.h"
#include "support/count.h"
#include "support/door_helpers.h"

namespace tc::test {
namespace {

// A visit about to set up its link, as the drop file and configuration leave it.
struct LinkCase {
  std::string host, port, rate_line, framing_line, locked;
};

void Prepare(Visit& v, const LinkCase& c) {
  v.config.HostVersion = c.host;
  v.config.LockedRate = c.locked;
  v.drop[c.host == "3" ? 1 : 29] = c.port;
  v.drop[c.host == "3" ? 10 : 1] = "Joe Caller";
  v.drop[2] = c.rate_line;
  v.drop[c.host == "3" ? 3 : 27] = c.framing_line;
  TakeCallerProfile(v);
}

TEST(SetUpLink, OpenTextAndLinkLabel) {
  struct Row {
    LinkCase in;
    std::string open_text, label;
  };
  const Row rows[] = {
      {{"2", "COM1", "0", "8", "NO"}, "COM1:2400,N,8,1,CS,DS,CD", "2400"},
      {{"2", "COM1", "1", "8", "NO"}, "COM1:300,N,8,1,CS,DS,CD", "300"},
      {{"2", "COM1", "2", "8", "NO"}, "COM1:1200,N,8,1,CS,DS,CD", "1200"},
      {{"2", "COM1", "3", "8", "NO"}, "COM1:9600,N,8,1,CS,DS,CD", "9600"},
      {{"2", "COM1", "4", "8", "NO"}, "COM1:19200,N,8,1,CS,DS,CD", "19200"},
      {{"2", "COM1", "7", "8", "NO"}, "COM1:,N,8,1,CS,DS,CD", ""},
      // The port locked at another rate; the label stays the caller's rate.
      {{"2", "COM2", "0", "7", "19200"}, "COM2:19200,E,7,1,CS,DS,CD", "2400"},
      {{"2", "COM2", "0", "8", "no"}, "COM2:2400,N,8,1,CS,DS,CD", "2400"},
      // Host 2 looks at the first character of line 27 only.
      {{"2", "COM1", "0", "8N1 and more", "NO"}, "COM1:2400,N,8,1,CS,DS,CD", "2400"},
      {{"2", "COM1", "0", "", "NO"}, "COM1:2400", "2400"},
      {{"3", "COM2:", "2400", "8", "NO"}, "COM2:2400,N,8,1,CS,DS,CD", "2400"},
      {{"3", "COM1:", "14400", "7", "NO"}, "COM1:14400,E,7,1,CS,DS,CD", "14400"},
      {{"3", "COM1:", "38400 baud", "8", "NO"}, "COM1:38400,N,8,1,CS,DS,CD", "38400"},
      {{"3", "COM1:", "", "8", "NO"}, "COM1:,N,8,1,CS,DS,CD", ""},
      // Host 3 takes line 3 whole.
      {{"3", "COM1:", "2400", "8 ", "NO"}, "COM1:2400", "2400"},
      {{"3", "COM1:", "2400", "8", "19200"}, "COM1:19200,N,8,1,CS,DS,CD", "2400"},
  };
  for (const Row& r : rows) {
    DoorKit d(false);
    Visit& v = d.visit;
    v.call.IsLocal = 0;
    Prepare(v, r.in);
    SetUpLink(v);
    EXPECT_EQ(d.links.opened_with, r.open_text) << r.open_text;
    EXPECT_EQ(OpenTextOf(v), r.open_text);
    EXPECT_EQ(v.call.LinkLabel, r.label) << r.open_text;
    EXPECT_TRUE(v.call.LinkOpen);
    EXPECT_EQ(v.out.ColorTable[15], Sgr(15));
  }
}

TEST(SetUpLink, RegisterAddresses) {
  struct Row {
    std::string host, port, def_file;
    int control, status;
  };
  const Row rows[] = {
      {"2", "COM1", "", 1020, 1022},
      {"3", "COM1:", "", 1020, 1022},
      {"2", "COM2", "", 764, 766},
      {"3", "COM2:", "", 764, 766},
      {"2", "COM3", "&H3EC\r\n&H3EE\r\n", 1004, 1006},
      {"3", "COM3:", "&H3EC\n&H3EE", 1004, 1006},
      {"2", "COM4", "748\r\n750\r\nnot read\r\n", 748, 750},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    if (!r.def_file.empty()) PutFile(r.port.substr(0, 4) + ".DEF", r.def_file);
    DoorKit d(false);
    d.visit.call.IsLocal = 0;
    Prepare(d.visit, {r.host, r.port, "0", "8", "NO"});
    SetUpLink(d.visit);
    EXPECT_EQ(d.visit.call.ModemControlPort, r.control) << r.port;
    EXPECT_EQ(d.visit.call.ModemStatusPort, r.status) << r.port;
  }
}

TEST(SetUpLink, Failures) {
  struct Row {
    std::string port, def_file;  // no file when empty
    int code;
  };
  const Row rows[] = {
      {"COM3", "", kFileNotFound},
      {"COM4", "&H2EC\r\n", kInputPastEnd},
      {"COM3", "&H3EC\r\n99999\r\n", kBadPortAddress},
  };
  for (const Row& r : rows) {
    ScratchDir dir;
    if (!r.def_file.empty()) PutFile(r.port + ".DEF", r.def_file);
    DoorKit d(false);
    d.visit.call.IsLocal = 0;
    Prepare(d.visit, {"2", r.port, "0", "8", "NO"});
    try {
      SetUpLink(d.visit);
      ADD_FAILURE() << r.port << " opened";
    } catch (const PlatformFailure& f) {
      EXPECT_EQ(f.code(), r.code) << r.def_file;
      EXPECT_NE(std::string(f.what()).find(r.port + ".DEF"), std::string::npos) << f.what();
      EXPECT_EQ(test::Count(f.what(), r.port + ".DEF"), 1) << f.what();  // named once
    }
    EXPECT_FALSE(d.visit.call.LinkOpen);
    EXPECT_FALSE(d.links.open);
  }
}

TEST(CheckCarrier, StatusBits) {
  DoorKit d;
  d.links.ports[kStatus] = 176;  // carrier, data set ready, clear to send
  CheckCarrier(d.visit);
  d.links.ports[kStatus] = 128;
  CheckCarrier(d.visit);
  d.links.ports[kStatus] = 48;
  EXPECT_EQ(d.Ends([&] { CheckCarrier(d.visit); }), 0);
}

TEST(CheckCarrier, CarrierLostScreenIsCentred) {
  struct Row {
    std::string bbs;
    int column;
  };
  const Row rows[] = {
      {"Test BBS", 21},  // INT(43 / 2): 39 characters from column 21
      {"Rurari", 22},
      {std::string(51, 'N'), 1},
      {std::string(60, 'N'), 1},
  };
  for (const Row& r : rows) {
    DoorKit d;
    d.visit.config.BbsName = r.bbs;
    d.console.SetWindow(1, 23);
    PutText(d.visit, "on the screen");
    d.TakeSent();
    d.links.ports[kStatus] = 48;
    EXPECT_EQ(d.Ends([&] { CheckCarrier(d.visit); }), 0);
    const std::string text = "Carrier Dropped - Returning to " + r.bbs;
    EXPECT_EQ(d.ScreenRow(5), std::string(r.column - 1, ' ') + text.substr(0, 81 - r.column));
    EXPECT_EQ(d.console.model().At(5, r.column).fg, 12);
    EXPECT_EQ(d.ScreenRow(1), "") << "the whole screen is cleared";
    EXPECT_EQ(d.console.model().WindowBottom(), 25);
    EXPECT_EQ(d.TakeSent(), "") << "nothing goes to the caller";
    EXPECT_FALSE(d.links.open);
    EXPECT_EQ(d.links.ports[kControl] & 1, 1);
  }
}

// A stop signal (the host's SIGTERM, say) or a hang-up (SIGHUP: the sysop's terminal in a local
// visit) ends a waiting prompt, in a local visit too, the way a lost carrier does: its screen,
// DTR left up, and a status that names the stop signal, 0 for the hang-up.
TEST(CheckCarrier, AStopSignalOrAHangUpEndsEveryVisitAsALostCarrier) {
  for (bool hang_up : {false, true}) {
    for (bool remote : {true, false}) {
      DoorKit d(remote);
      d.links.ports[kControl] = 0;
      d.waiter.longest_sleep_ms = 1000;  // a signal ends a wait long before the prompt's limit
      d.waiter.on_wait = [&] {
        if (d.waiter.waits != 3) return;
        if (hang_up) {
          d.stop.hung_up = true;
        } else {
          d.stop.signal = 15;
        }
      };
      EXPECT_EQ(d.Ends([&] { ReadLine(d.visit); }), hang_up ? 0 : 143) << remote << hang_up;
      EXPECT_EQ(d.waiter.waits, 3);
      EXPECT_NE(d.RowWith("Carrier Dropped - Returning to Test BBS"), 0);
      EXPECT_EQ(d.links.ports[kControl] & 1, remote ? 1 : 0);
    }
  }
}

TEST(CheckCarrier, AStopSignalLetsTheFatalReportFinish) {
  ScratchDir dir;
  DoorKit d;
  d.stop.signal = 3;
  EXPECT_EQ(d.Ends([&] { FatalError(d.visit, kFileNotFound); }), 131);
  EXPECT_NE(d.TakeSent().find("Closing Tumblecrest and Returning to BBS"), std::string::npos);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

// Closing the line drops every modem control line, as a real port does.
class DroppingLine : public FakeLine {
 public:
  explicit DroppingLine(FakeLinks& links) : FakeLine(links), links_(links) {}
  void Close() override {
    FakeLine::Close();
    links_.ports[kControl] = 0;
  }

 private:
  FakeLinks& links_;
};

TEST(RaiseDtr, BothForms) {
  for (DtrForm form : {DtrForm::kAfterClose, DtrForm::kRestore}) {
    DoorKit d;
    d.visit.line = std::make_unique<DroppingLine>(d.links);
    d.links.ports[kControl] = 0x0A;  // RTS and OUT2 while open, DTR off
    EXPECT_EQ(d.Ends([&] { LeaveDoor(d.visit, form); }), 0);
    EXPECT_FALSE(d.visit.call.LinkOpen);
    EXPECT_EQ(d.links.closes, 1);
    EXPECT_EQ(d.links.ports[kControl], form == DtrForm::kRestore ? 0x0B : 0x01);
  }
}

// Counts every register access.
struct CountingPorts : ModemPorts {
  uint8_t In(uint16_t) override {
    ++reads;
    return 0;
  }
  void Out(uint16_t, uint8_t) override { ++writes; }
  int reads = 0, writes = 0;
};

TEST(SerialLink, LocalVisitNeverTouchesARegister) {
  DoorKit d(false);
  CountingPorts ports;
  d.visit.ports = &ports;
  d.visit.call.ModemControlPort = kControl;
  d.visit.call.ModemStatusPort = kStatus;
  CheckCarrier(d.visit);
  WaitClearToSend(d.visit);
  PutColored(d.visit, 14, "text");
  PutText(d.visit, "");
  RaiseDtr(d.visit, DtrForm::kRestore);
  EXPECT_EQ(d.Ends([&] { LeaveDoor(d.visit, DtrForm::kAfterClose); }), 0);
  EXPECT_EQ(ports.reads, 0);
  EXPECT_EQ(ports.writes, 0);
  EXPECT_EQ(d.waiter.waits, 0);
}

TEST(WaitClearToSend, WaitsAsleepAndServesHotKeys) {
  DoorKit d;
  ArmHotKeys(d.visit);
  const float deadline = d.visit.call.CallDeadline;
  d.links.ports[kStatus] = 128;  // carrier, no clear-to-send
  const long start = d.clock.Ms();
  d.keys.Press(KeyEvent::Extended(72, 128), start + 1'000);  // grey Up
  d.links.SetAt(kStatus, 176, start + 2'000);
  PutText(d.visit, "held");
  PutText(d.visit, "and this");
  FlushToLink(d.visit);
  EXPECT_EQ(d.links.written, "held\r\nand this\r\n");
  EXPECT_EQ(d.links.sends, 1);
  // One sleep to the key, one to the change: once per write, not once per piece.
  EXPECT_EQ(d.waiter.waits, 2);
  EXPECT_EQ(d.clock.Ms() - start, 2'000);
  EXPECT_EQ(d.visit.call.CallDeadline, deadline + 300);
}

TEST(WaitClearToSend, CarrierDroppedMeanwhileEndsTheVisitAtOnce) {
  DoorKit d;
  d.links.ports[kStatus] = 128;
  const long start = d.clock.Ms();
  d.links.SetAt(kStatus, 16, start + 3'000);  // clear to send comes, but the carrier has gone
  PutText(d.visit, "never");
  EXPECT_EQ(d.Ends([&] { FlushToLink(d.visit); }), 0);
  EXPECT_EQ(d.clock.Ms() - start, 3'000);
  EXPECT_EQ(d.links.written, "");
  EXPECT_NE(d.RowWith("Carrier Dropped - Returning to Test BBS"), 0);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

TEST(WaitClearToSend, SixtySecondsWithoutItIsALostCall) {
  DoorKit d;
  d.links.ports[kStatus] = 128;
  const long start = d.clock.Ms();
  PutText(d.visit, "never");
  EXPECT_EQ(d.Ends([&] { FlushToLink(d.visit); }), 0);
  EXPECT_EQ(d.links.written, "");
  EXPECT_EQ(d.waiter.waits, 1);
  EXPECT_GE(d.clock.Ms() - start, 60'000);
  EXPECT_LE(d.clock.Ms() - start, 61'000);
  EXPECT_NE(d.RowWith("Carrier Dropped - Returning to Test BBS"), 0);
  EXPECT_EQ(d.links.ports[kControl] & 1, 1);
}

TEST(WaitClearToSend, NoWaitWhileAFailureIsReported) {
  DoorKit d;
  d.links.ports[kStatus] = 128;
  d.visit.call.Phase = VisitPhase::kReportingFailure;
  PutText(d.visit, "sent at once");
  EXPECT_EQ(d.TakeSent(), "sent at once\r\n");
  EXPECT_EQ(d.waiter.waits, 0);
}

}  // namespace
}  // namespace tc::test
