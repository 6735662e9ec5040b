// Line input. One character is taken per pass, from the typed-ahead answers first, then the
// local keyboard, then the link; a pass that finds nothing sleeps until a key, a byte, a change
// of the modem lines, the inactivity deadline or the call clock's next event (a warning, the
// caller's time running out), so an idle prompt costs no CPU at all.
#include "door/line_input.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "door/call_clock.h"
#include "door/event_wait.h"
#include "door/exits.h"
#include "door/hot_keys.h"
#include "door/output.h"
#include "door/serial_link.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

constexpr size_t kLongestLine = 255;
constexpr const char* kLimitMinutes = "5";
constexpr float kLimitSeconds = 5 * 60;

// The caller's next byte that is no part of a cursor or function key; empty when none waits.
std::string TakeCallerByte(Visit& v) {
  KeySequenceFilter& keys = v.in.CallerKeys;
  const long now = v.io.clock.MonotonicMs();
  while (CallerBytesWaiting(v)) {
    const uint8_t byte = v.line->ReadByte();
    if (!keys.Drop(byte, now)) return std::string(1, static_cast<char>(byte));
  }
  // Bytes that came while the door was busy are read above however late they are read: only a
  // line found empty shows that a sequence's next byte is overdue.
  keys.NothingWaiting(now);
  return "";
}

// KeyChar: the next character, or empty when nothing is waiting.
void TakeChar(Visit& v) {
  InputState& in = v.in;
  if (!in.TypeAhead.empty()) {
    in.KeyChar = in.TypeAhead.substr(0, 1);
    in.TypeAhead.erase(0, 1);
    return;
  }
  CheckCarrier(v);
  in.KeyChar = v.io.keyboard.Poll();
  if (in.KeyChar.empty()) in.KeyChar = TakeCallerByte(v);
}

// Until the second in which the deadline has passed, the caller's time runs out or a warning is
// due, or until a key sequence begun stands alone.
void Rest(Visit& v) {
  float until = std::floor(v.in.InputDeadline) + 1;
  if (MayInterrupt(v.call.Phase)) until = std::min(until, NextTimeEvent(v));
  WaitForEvents(v, {until, true, v.in.CallerKeys.Deadline()});
}

// The prompt and what has been typed at it, again from column 1 on both sides (the warning's
// bare LF left the caller's cursor where the warning ended).
void ShowPromptAgain(Visit& v) {
  const std::vector<ColoredText> prompt = std::move(v.out.Prompt);
  v.out.Prompt.clear();
  SendToLink(v, "\r");
  for (const ColoredText& piece : prompt) PutColor(v, piece.Color, piece.Text);
  const std::string& typed = v.in.InputLine;
  v.io.console.Write(typed);
  SendToLink(v, typed);
  if (!typed.empty()) v.out.Line = {{}, typed.substr(typed.size() - 1), true};
}

// The caller's time runs on while they think. At the deadline the prompt's line ends as ENTER
// would end it, and that line's time test ends the visit; a warning comes on a line of its own,
// as between lines, and the prompt is shown again below it.
void KeepTime(Visit& v) {
  if (!MayInterrupt(v.call.Phase) || NextTimeEvent(v) > SecondsOfDay(v)) return;
  if (SecondsOfDay(v) > v.call.CallDeadline) {
    PutLine(v, "");  // returns only when a hot key has given the caller more time
  } else {
    v.io.console.Write("", true);
    SendToLink(v, "\r\n");
    GiveTimeWarning(v);
  }
  ShowPromptAgain(v);
}

// Backspace at a prompt: the last character typed and its echo go; nothing before the prompt.
void EraseLastTyped(Visit& v) {
  if (v.in.InputLine.empty()) return;
  v.in.InputLine.pop_back();
  EraseEcho(v);
}

// Every byte from 32 up but DEL is echoed on both sides; only the first 255 are kept.
void EchoAndStore(Visit& v) {
  const std::string& ch = v.in.KeyChar;
  v.io.console.Write(ch);
  SendToLink(v, ch);
  if (v.in.InputLine.size() >= kLongestLine) return;
  v.in.InputLine += ch;
  v.out.Line = {{}, ch, true};
  CheckCarrier(v);
}

[[noreturn]] void GiveUp(Visit& v) {
  PutText(v, std::string("No input in ") + kLimitMinutes + " minutes!  Returning to BBS.");
  LeaveDoor(v, DtrForm::kAfterClose);
}

// Handles one pass; true once the line has ended.
bool HandleChar(Visit& v) {
  const std::string& ch = v.in.KeyChar;
  if (ch.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(ch[0]);
  if (first == kCarriageReturn) {
    PutLine(v, "");  // ended, though the echo left it open
    return true;
  }
  // Today's terminals send DEL for the Backspace key.
  if (first == kBackspace || first == kBell || first == kDelete) {
    EraseLastTyped(v);
  } else if (first >= ' ') {
    EchoAndStore(v);
  }
  return false;
}

// "a;b;c" answers a now and queues b and c, each ended by CR.
void SplitTypeAhead(InputState& in) {
  const size_t p = in.InputLine.find(';');
  if (p == std::string::npos) return;
  in.TypeAhead += in.InputLine.substr(p + 1);
  in.InputLine.resize(p);
  for (char& c : in.TypeAhead) {
    if (c == ';') c = kCarriageReturn;
  }
  in.TypeAhead += kCarriageReturn;
}

}  // namespace

void EraseEcho(Visit& v) {
  v.io.console.Write(v.call.LocalErase);
  SendToLink(v, v.call.RemoteErase);
}

void ReadLine(Visit& v) {
  PutLine(v, "", LineEnd::kOpen);
  v.in.InputLine.clear();
  v.in.InputDeadline = SecondsOfDay(v) + kLimitSeconds;
  for (;;) {
    CheckPoint(v);
    // Read every pass: the end of a chat moves the deadline.
    if (SecondsOfDay(v) > v.in.InputDeadline) GiveUp(v);
    KeepTime(v);
    TakeChar(v);
    if (v.in.KeyChar.empty()) {
      Rest(v);
      continue;
    }
    if (HandleChar(v)) break;
  }
  SplitTypeAhead(v.in);
  v.out.Line = {};
}

}  // namespace tc
