// Output to both screens. The local console always gets the text first; the caller's bytes go
// into the model of the caller's screen while the link is open, and what they changed leaves
// in one write, after one clear-to-send wait, when the door is about to wait or end. Every line ends with the two clock tests, so no screen has to
// test them itself; the carrier is tested when the bytes leave and at every wait.
#include "door/output.h"

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/serial_link.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

// A flood of the caller's keys, echoed without a wait between, still sees its screen: the
// difference leaves whenever this much has gone into the model.
constexpr size_t kFlushAfter = 4096;

constexpr const char* kClearAndHome = "\x1b[2J\x1b[H";

// A form feed clears a BBS terminal; the ANSI clear and home that follow it clear the others.
std::string ForCaller(const std::string& text) {
  if (text.find('\f') == std::string::npos) return text;
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\f') out += kClearAndHome;
  }
  return out;
}

}  // namespace

void SendToLink(Visit& v, const std::string& bytes) {
  if (!v.call.LinkOpen || !v.line || bytes.empty()) return;
  v.link.Screen.Feed(bytes);
  if (v.link.Drawn) v.link.Drawn(bytes);
  if (v.link.Screen.Fed() >= kFlushAfter) FlushToLink(v);
}

void ForgetCallerScreen(Visit& v) { v.link.Caller.known = false; }

void DropPendingForCaller(Visit& v) {
  CallerModel& screen = v.link.Screen;
  screen.Taken();
  screen.TakeBells();
  screen.TakeScrolls();
  ForgetCallerScreen(v);
}

void FlushToLink(Visit& v) {
  if (!v.link.Screen.Changed()) return;
  v.io.console.Flush();  // the local screen shows a text before the caller gets it
  // A hot key served during the wait may add to the screen; its bytes are taken after it.
  WaitClearToSend(v);
  CallerModel& screen = v.link.Screen;
  if (!v.call.LinkOpen || !v.line || !screen.Changed()) return;
  screen.Taken();
  const int scrolled = screen.TakeScrolls(), bells = screen.TakeBells();
  const std::string bytes = RenderCallerScreen(v.link.Caller, screen.frame(), scrolled, bells);
  if (bytes.empty()) return;
  v.line->Send(bytes);
  v.link.StatusStale = true;  // a send may have found the line gone
}

void PutLine(Visit& v, const std::string& text, LineEnd end, const std::string& prefix) {
  v.out.Line = {prefix, text, end == LineEnd::kOpen};
  CheckPoint(v);  // serves nothing while a failure is reported
  // A hot key may have written the line or dropped it: what is left of it is written.
  CurrentLine& line = v.out.Line;
  const bool line_end = !line.Open;
  line.Open = false;
  v.io.console.Write(line.Text, line_end);
  if (v.call.LinkOpen) {
    SendToLink(v, line.Prefix);
    line.Prefix.clear();
    SendToLink(v, ForCaller(line.Text));
    if (line_end) SendToLink(v, "\r\n");
    // The fatal error report leaves line by line, each tested for carrier, so that a caller who
    // has gone is let go at once and the rest of the report goes on at the console.
    if (SendsLineByLine(v.call.Phase)) {
      FlushToLink(v);
      CheckCarrier(v);
    }
  }
  if (line_end) v.out.Prompt.clear();
  // v.out.Line still holds the text: the limit and the warnings write it once more.
  if (MayInterrupt(v.call.Phase)) {
    CheckTimeLimit(v);
    CheckTimeWarnings(v);
  }
  v.out.Line = {};
}

void PutCurrentLine(Visit& v) {
  const CurrentLine line = v.out.Line;
  PutLine(v, line.Text, line.Open ? LineEnd::kOpen : LineEnd::kEnd, line.Prefix);
}

void PutColor(Visit& v, int n, const std::string& text) {
  v.out.Line = {{}, text, false};
  CheckPoint(v);  // serves nothing while a failure is reported
  v.io.console.SetColor(n, 0);
  CurrentLine& line = v.out.Line;
  line.Prefix = v.out.ColorTable[n];
  v.io.console.Write(line.Text);
  SendToLink(v, line.Prefix);
  SendToLink(v, ForCaller(line.Text));
  v.out.Prompt.push_back({n, line.Text});
  v.out.Line = {};
}

void GotoXY(Visit& v, int row, int col) {
  PutLine(v, "", LineEnd::kOpen,
          std::string(1, kEscape) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H");
  v.io.console.MoveCursor(row, col);
  v.out.Prompt.clear();
}

void SendBell(Visit& v) { PutLine(v, "", LineEnd::kOpen, std::string(1, kBell)); }

void BlankLines(Visit& v, int count) {
  for (int i = 1; i <= count; ++i) PutText(v, " ");
}

void InitColors(Visit& v) {
  static constexpr const char* kSequences[16] = {
      "",          "[0;34;40m", "[0;32;40m", "[0;36;40m", "[0;31;40m", "[0;35;40m",
      "[0;33;40m", "[0;37;40m", "[1;30;40m", "[1;34;40m", "[1;32;40m", "[1;36;40m",
      "[1;31;40m", "[1;35;40m", "[1;33;40m", "[1;37;40m"};
  for (int n = 1; n <= 15; ++n) v.out.ColorTable[n] = std::string(1, kEscape) + kSequences[n];
}

void WriteAt(Visit& v, int row, int col, int color, const std::string& text) {
  GotoXY(v, row, col);
  PutColored(v, color, text);
  PutText(v, "");
}

void BlankAt(Visit& v, int row, int col, int count) {
  GotoXY(v, row, col);
  PutText(v, std::string(count > 0 ? count : 0, ' '));
}

void PutText(Visit& v, const std::string& text) {
  PutLine(v, text, v.out.Line.Open ? LineEnd::kOpen : LineEnd::kEnd, v.out.Line.Prefix);
}

void PutColored(Visit& v, int color, const std::string& text) { PutColor(v, color, text); }

}  // namespace tc
