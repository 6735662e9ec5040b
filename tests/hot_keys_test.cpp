// Which keys are trapped in which shift states, and the time keys at a prompt.
#include "door/hot_keys.h"

#include <gtest/gtest.h>

#include "door/line_input.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "sysop_visit.h"

namespace tc::test {
namespace {

// The keyboard reports the arrows as grey keys only (platform/terminal/pc_keys.h).
TEST(HotKeys, TimeKeysAsTheKeyboardReportsThemAndNoOther) {
  struct Case {
    uint8_t scan, shift;
    float seconds;  // the change of CallDeadline; 0: not trapped
  };
  const Case cases[] = {
      {72, 128, 300}, {80, 128, -300}, {72, 192, 0}, {80, 3, 0}, {72, 136, 0}, {75, 128, 0},
  };
  for (const Case& c : cases) {
    SysopVisit d;
    const float before = d.visit.call.CallDeadline;
    d.keys.Press(KeyEvent::Extended(c.scan, c.shift));
    CheckPoint(d.visit);
    SCOPED_TRACE(testing::Message() << int(c.scan) << "/" << int(c.shift));
    EXPECT_EQ(d.visit.call.CallDeadline - before, c.seconds);
    // An untrapped key reaches the keyboard reader as its two bytes.
    const std::string untrapped{'\0', static_cast<char>(c.scan)};
    EXPECT_EQ(d.keyboard.Poll(), c.seconds == 0 ? untrapped : "");
  }
}

TEST(HotKeys, AltDRunsTheShellAndAltShiftDDoesNot) {
  for (uint8_t shift : {8, 11}) {
    SysopVisit d(Kind::kLocal, "SysOp");
    d.keys.Press(KeyEvent::Extended(32, shift));
    CheckPoint(d.visit);
    EXPECT_EQ(d.shell.runs, shift == 8 ? 1 : 0) << int(shift);
  }
}

// Where the caller may be at the keyboard (a drop file that marks the visit local), the time
// keys do nothing, as Alt-D does nothing.
TEST(HotKeys, TimeKeysOnlyWhereTheKeyboardIsTheSysops) {
  for (Kind kind : {Kind::kLocal, Kind::kRemote, Kind::kDropFileLocal}) {
    SysopVisit d(kind);
    const float before = d.visit.call.CallDeadline;
    d.keys.Press(KeyEvent::Extended(72, 128));
    d.keys.Press(KeyEvent::Extended(72, 128));
    d.keys.Press(KeyEvent::Extended(80, 128));
    CheckPoint(d.visit);
    EXPECT_EQ(d.visit.call.CallDeadline - before, kind == Kind::kDropFileLocal ? 0 : 300)
        << static_cast<int>(kind);
  }
}

TEST(HotKeys, F7OnlyWithALinkAndF8TypesEscape) {
  SysopVisit local(Kind::kLocal, "SysOp");
  local.keys.Press(KeyEvent::Function(7));
  local.keys.Press(KeyEvent::Function(8));
  CheckPoint(local.visit);
  EXPECT_EQ(local.keyboard.Poll(), std::string({'\0', char(65)}));  // F7 untouched
  EXPECT_EQ(local.keyboard.Poll(), "\x1b");
  EXPECT_EQ(local.ScreenRow(3), "");  // no chat opened

  SysopVisit remote;
  remote.keys.Press(KeyEvent::Function(7));
  remote.keys.Press(KeyEvent::Function(8), remote.At(200));
  CheckPoint(remote.visit);
  EXPECT_NE(remote.links.Sent().find("Sysop CHAT active..."), std::string::npos);
  EXPECT_NE(remote.links.Sent().find("Sysop CHAT Deactivated."), std::string::npos);
}

TEST(HotKeys, NotServedWhileTheFatalReportIsWritten) {
  SysopVisit d;
  d.visit.call.Phase = VisitPhase::kReportingFailure;
  d.keys.Press(KeyEvent::Function(10));
  CheckPoint(d.visit);  // would end the visit
  d.visit.call.Phase = VisitPhase::kRunning;
  EXPECT_THROW(CheckPoint(d.visit), VisitEnded);
}

TEST(HotKeys, UpThreeTimesAtAPromptAddsFifteenMinutes) {
  SysopVisit d;
  ShowStatusBar(d.visit);
  const float before = d.visit.call.CallDeadline;
  std::vector<std::string> shown{d.Cells(24, 76, 5)};
  d.waiter.on_wait = [&] {
    if (d.Cells(24, 76, 5) != shown.back()) shown.push_back(d.Cells(24, 76, 5));
  };
  for (long at : {1000, 2000, 3000}) d.keys.Press(KeyEvent::Extended(72, 128), d.At(at));
  d.links.CallerTypes("7\r", d.At(4000));
  d.links.ClearSent();
  ReadLine(d.visit);
  EXPECT_EQ(d.visit.call.CallDeadline - before, 900);
  EXPECT_EQ(shown, (std::vector<std::string>{" 29  ", " 34  ", " 39  ", " 44  "}));
  EXPECT_EQ(d.visit.call.TimeLeftText, " 44");
  EXPECT_EQ(d.visit.in.InputLine, "7");
  EXPECT_EQ(d.links.Sent(), "7\r\n");  // nothing about it reaches the caller
  // The prompt's cursor and colour are back after each redraw.
  EXPECT_EQ(d.ScreenRow(1), "7");
}

}  // namespace
}  // namespace tc::test
