// Output to both screens. The local console always gets the text first; the caller gets it only
// while the link is open, each piece after a clear-to-send wait. Every line ends with the carrier
// test and the two clock tests, so no screen has to test them itself.
#include "door/output.h"

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/serial_link.h"

namespace tc {

namespace {

constexpr char kEsc = 27;
constexpr char kBell = 7;

// The fatal error report must not be interrupted by a hot key or by the clock.
bool Interruptible(const Visit& v) { return !v.in_fatal_report; }

void SendAfterClearToSend(Visit& v, const std::string& bytes) {
  WaitClearToSend(v);
  SendToLink(v, bytes);
}

// A form feed clears a BBS terminal; the ANSI clear and home that follow it clear the others.
std::string ForCaller(const std::string& text) {
  if (text.find('\f') == std::string::npos) return text;
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\f') out += "\x1b[2J\x1b[H";
  }
  return out;
}

}  // namespace

void SendToLink(Visit& v, const std::string& bytes) {
  if (!v.call.LinkOpen || !v.line || bytes.empty()) return;
  v.line->Send(bytes);
}

void PutLine(Visit& v) {
  if (Interruptible(v)) CheckPoint(v);
  const bool line_end = v.out.NoLineEnd != 1;
  v.out.NoLineEnd = 0;
  v.io.console.Write(v.out.OutText, line_end);
  if (v.call.LinkOpen) {
    SendAfterClearToSend(v, v.out.OutPrefix);
    v.out.OutPrefix.clear();
    SendAfterClearToSend(v, ForCaller(v.out.OutText));
    if (line_end) {
      SendToLink(v, "\r");
      SendAfterClearToSend(v, "\n");
    }
    CheckCarrier(v);
  }
  // OutText still holds the line: the limit and the warnings write it once more.
  if (Interruptible(v)) {
    CheckTimeLimit(v);
    CheckTimeWarnings(v);
  }
  v.out.OutText.clear();
  v.out.NoLineEnd = 0;
}

void PutColor(Visit& v, int n) {
  if (Interruptible(v)) CheckPoint(v);
  v.io.console.SetColor(n, 0);
  v.out.OutPrefix = v.out.ColorTable[n];
  v.io.console.Write(v.out.OutText);
  // Here the carrier is tested before the caller is written to.
  CheckCarrier(v);
  if (v.call.LinkOpen) {
    SendAfterClearToSend(v, v.out.OutPrefix);
    SendAfterClearToSend(v, ForCaller(v.out.OutText));
  }
  v.out.OutText.clear();
  v.out.OutPrefix.clear();
}

void GotoXY(Visit& v, int row, int col) {
  v.out.OutPrefix =
      std::string(1, kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  v.out.NoLineEnd = 1;
  PutLine(v);
  v.io.console.MoveCursor(row, col);
}

void SendBell(Visit& v) {
  v.out.OutPrefix = std::string(1, kBell);
  v.out.NoLineEnd = 1;
  PutLine(v);
}

void BlankLines(Visit& v) {
  for (int i = 1; i <= v.out.BlankCount; ++i) PutText(v, " ");
}

void InitColors(Visit& v) {
  static constexpr const char* kSequences[16] = {
      "",          "[0;34;40m", "[0;32;40m", "[0;36;40m", "[0;31;40m", "[0;35;40m",
      "[0;33;40m", "[0;37;40m", "[1;30;40m", "[1;34;40m", "[1;32;40m", "[1;36;40m",
      "[1;31;40m", "[1;35;40m", "[1;33;40m", "[1;37;40m"};
  for (int n = 1; n <= 15; ++n) v.out.ColorTable[n] = std::string(1, kEsc) + kSequences[n];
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
  v.out.OutText = text;
  PutLine(v);
}

void PutColored(Visit& v, int color, const std::string& text) {
  v.out.OutText = text;
  PutColor(v, color);
}

}  // namespace tc
