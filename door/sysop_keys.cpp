#include "door/sysop_keys.h"

#include <string>

#include "door/call_clock.h"
#include "door/exits.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "door/status_bar.h"

namespace tc {

namespace {

constexpr float kTimeStep = 300;
constexpr const char* kShellOff = "The shell is off: set TUMBLECREST_SHELL";
constexpr float kNoticeSeconds = 5;

// The banner above the shell, local only, yellow and white on blue.
void ShowShellBanner(Visit& v) {
  Console& con = v.io.console;
  con.Clear();
  con.MoveCursor(1, (54 - static_cast<int>(v.call.ProgramTitle.size())) / 2);
  con.SetColor(14, 1);
  con.Write(" Type");
  con.SetColor(15, 1);
  con.Write(" EXIT ");
  con.SetColor(14, 1);
  con.Write("to return to " + v.call.ProgramTitle + " ", true);
}

}  // namespace

// A visit the drop file marks as local may have the caller at this very keyboard (a host
// running the door on the caller's terminal).
bool KeyboardIsTheSysops(const Visit& v) {
  return v.call.CommandTail == kLocalTail || v.call.LinkOpen;
}

void AdjustTime(Visit& v, float seconds) {
  v.call.CallDeadline += seconds;
  RefreshTimeLeft(v);
}

// The time keys follow the shell's rule: the caller may be the one at the keyboard.
void MoreTime(Visit& v) {
  if (KeyboardIsTheSysops(v)) AdjustTime(v, kTimeStep);
}

void LessTime(Visit& v) {
  if (KeyboardIsTheSysops(v)) AdjustTime(v, -kTimeStep);
}

void DropToDos(Visit& v) {
  if (!v.io.shell.IsOn()) {
    // The sysop's screen only, on the bar's reminder row for a moment: the mirror of the
    // caller's screen above it stays as the caller sees it.
    ShowOnReminderRow(v, kShellOff);
    v.clock.NoticeUntil = SecondsOfDay(v) + kNoticeSeconds;
    return;
  }
  if (!KeyboardIsTheSysops(v)) return;
  PutText(v, "");  // the line being written is dropped
  PutText(v, "");
  PutColored(v, 14, "Sysop has dropped to DOS.  Please wait...");
  PutText(v, "");
  ShowShellBanner(v);
  // The link stays open and the clock runs on; nothing is said to the caller meanwhile.
  v.io.console.Flush();
  FlushToLink(v);
  v.io.shell.Run();
  ForgetCallerScreen(v);  // the shell may have been seen on the line
  v.io.console.SetColor(14, 0);
  v.io.console.Clear();
  ShowStatusBar(v);
  CheckCarrier(v);
  PutText(v, "");
  PutColored(v, 14, "Sysop has returned from DOS, You may now resume...");
  PutText(v, "");
  PutColored(v, 10, v.call.CallerName);
  PutColored(v, 10, ", press [R] to redraw the screen");
  PutText(v, "");
  PutText(v, " ");
}

void SysopReturn(Visit& v) {
  PutCurrentLine(v);  // the line being written, as it stands
  PutText(v, "");
  PutColored(v, 12, "Sysop has requested that you return to ");
  PutColored(v, 14, v.config.BbsName);
  for (int i = 0; i < 3; ++i) PutText(v, "");
  PutColored(v, 15, "\xAE Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xAF");
  PutText(v, "");
  LeaveDoor(v, DtrForm::kAfterClose);
}

}  // namespace tc
