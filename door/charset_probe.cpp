// The character set of a caller's terminal, asked once before the first screen: from the start
// of a row (a carriage return), a CP437 frame glyph written as UTF-8, then a cursor-position
// request. A UTF-8 terminal draws the glyph in one column; a CP437 terminal, or a host that
// turns each byte into a glyph of its own (Synchronet, ENiGMA½), draws its three bytes as two or
// three.
#include <algorithm>

#include "door/caller_charset.h"
#include "door/visit.h"
#include "platform/terminal/console.h"

namespace tc {

namespace {

constexpr long kAnswerMs = 1000;
constexpr uint8_t kProbeGlyph = 205;  // the frame's double bar, U+2550
constexpr int kUtf8Column = 2;        // the cursor's column after one glyph from column 1
// Blanks over the marks of an unanswered probe: the glyph's bytes as up to three glyphs, and the
// request itself on a terminal that shows it.
constexpr size_t kUnansweredMarks = 8;

// The caller's bytes until the terminal's answer, or until the time is up; every wait one poll
// of the line with the time left.
std::string ReadUntilAnswer(Visit& v, Line& line) {
  std::string typed;
  const long deadline = v.io.clock.MonotonicMs() + kAnswerMs;
  for (long before = v.io.clock.MonotonicMs(), left; (left = deadline - before) > 0;) {
    std::vector<WaitFd> fds = {{line.Fd(), POLLIN}};
    const int ready = v.io.waiter.Poll(fds, static_cast<int>(left));
    while (line.Waiting() > 0) typed += static_cast<char>(line.ReadByte());
    if (line.Fd() < 0 || FindPositionReport(typed)) break;
    // A stop signal or a hang-up ends the wait: the door's next look at the line acts on it.
    if (ready < 0 && (v.io.stop.Received() != 0 || v.io.stop.HungUp())) break;
    // A clock that stood still through a wait that ran out (a frozen test clock) leaves the
    // time to the waiter.
    const long now = v.io.clock.MonotonicMs();
    if (ready == 0 && now == before) break;
    before = now;
  }
  return typed;
}

}  // namespace

void SetUpCallerCharset(Visit& v, CharsetSetting setting) {
  if (!v.line || v.line->Serial() || setting == CharsetSetting::kCp437) return;
  if (setting == CharsetSetting::kUtf8) {
    v.line = Utf8Line(std::move(v.line), "");
    return;
  }
  // A line the door cannot wait on cannot answer in time.
  if (v.line->Fd() < 0) return;
  v.line->Send("\r" + std::string(Cp437ToUtf8(kProbeGlyph)) + "\x1b[6n");
  std::string typed = ReadUntilAnswer(v, *v.line);
  const std::optional<PositionReport> answer = FindPositionReport(typed);
  size_t marks = kUnansweredMarks;
  if (answer) {
    typed.erase(answer->at, answer->length);
    marks = static_cast<size_t>(std::clamp(answer->column - 1, 0, 80));
  }
  if (marks > 0) v.line->Send("\r" + std::string(marks, ' ') + "\r");
  if (answer && answer->column == kUtf8Column)
    v.line = Utf8Line(std::move(v.line), typed);
  else
    v.line = LineWithTypeAhead(std::move(v.line), typed);
}

}  // namespace tc
