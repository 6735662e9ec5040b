// Output to both screens. The local console always gets the text first; the caller's bytes are
// gathered while the link is open and leave together, after one clear-to-send wait, when the
// door is about to wait or end. Every line ends with the two clock tests, so no screen has to
// test them itself; the carrier is tested when the bytes leave and at every wait.
#include "door/output.h"

#include "door/call_clock.h"
#include "door/hot_keys.h"
#include "door/serial_link.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

constexpr size_t kGatherLimit = 4096;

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

// Calls `each(start, end)` for every escape sequence in `bytes`, `end` one past its last byte
// (npos when it is cut short); a CSI sequence runs to its final byte, any other escape is two
// bytes.
template <class Each>
void ForEachEscape(const std::string& bytes, Each each) {
  for (size_t at = bytes.find(kEscape); at != std::string::npos;) {
    size_t end = at + 2;
    if (at + 1 < bytes.size() && bytes[at + 1] == '[') {
      end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      end = end < bytes.size() ? end + 1 : std::string::npos;
    } else if (at + 1 >= bytes.size()) {
      end = std::string::npos;
    }
    each(at, end);
    if (end == std::string::npos) return;
    at = bytes.find(kEscape, end);
  }
}

bool IsColorSequence(const std::string& bytes, size_t at, size_t end) {
  return end != std::string::npos && bytes[at + 1] == '[' && bytes[end - 1] == 'm';
}

// A colour sequence, or an escape the door does not know (a cut-off one, a reset), may leave
// the caller's terminal in any colour; cursor moves and clears leave it as it was.
bool MayChangeColor(const std::string& bytes) {
  bool may = false;
  ForEachEscape(bytes, [&](size_t at, size_t end) {
    if (end == std::string::npos || bytes[at + 1] != '[' || bytes[end - 1] == 'm') may = true;
  });
  return may;
}

std::string WithoutColors(const std::string& bytes) {
  std::string out;
  size_t from = 0;
  ForEachEscape(bytes, [&](size_t at, size_t end) {
    if (!IsColorSequence(bytes, at, end)) return;
    out.append(bytes, from, at - from);
    from = end;
  });
  out.append(bytes, from, std::string::npos);
  return out;
}

std::string WithoutEscapes(const std::string& bytes) {
  std::string out;
  size_t from = 0;
  ForEachEscape(bytes, [&](size_t at, size_t end) {
    out.append(bytes, from, at - from);
    from = end;
  });
  if (from != std::string::npos) out.append(bytes, from, std::string::npos);
  return out;
}

// At most one colour sequence, and nothing printed before it: every byte the clear drew is in
// the colour in force when it ends.
bool ColorsSetBeforeText(const std::string& bytes) {
  int colors = 0;
  size_t first = std::string::npos;
  ForEachEscape(bytes, [&](size_t at, size_t end) {
    if (!IsColorSequence(bytes, at, end)) return;
    if (colors++ == 0) first = at;
  });
  if (colors == 0) return true;
  if (colors > 1) return false;
  for (char c : WithoutEscapes(bytes.substr(0, first)))
    if (static_cast<unsigned char>(c) >= ' ') return false;
  return true;
}

// Gathers bytes whose effect on the caller's colour the caller has already recorded.
void Gather(Visit& v, const std::string& bytes) {
  if (!v.call.LinkOpen || !v.line || bytes.empty()) return;
  v.link.Gathered += bytes;
  v.link.GatheredTotal += bytes.size();
  if (v.link.Gathered.size() >= kGatherLimit) FlushToLink(v);
}

}  // namespace

void SendToLink(Visit& v, const std::string& bytes) {
  if (!v.call.LinkOpen || !v.line || bytes.empty()) return;
  if (MayChangeColor(bytes)) ForgetCallerColor(v);
  Gather(v, bytes);
}

void ForgetCallerColor(Visit& v) { v.link.ColorInForce = 0; }

ScreenClear BeginScreenClear(const Visit& v) {
  return {v.link.GatheredTotal, v.link.Gathered.size(), v.link.ColorInForce};
}

void EndScreenClear(Visit& v, const ScreenClear& from) {
  LinkState& link = v.link;
  const uint64_t added = link.GatheredTotal - from.total;
  // All of it still gathered, so that it can be taken back.
  if (added == 0 || link.Gathered.size() != from.gathered + added) {
    link.LastClear.clear();
    return;
  }
  const std::string bytes = link.Gathered.substr(from.gathered);
  const std::string drawn = WithoutColors(bytes);
  const bool repeats = !link.LastClear.empty() && from.total == link.LastClearEnd &&
                       drawn == link.LastClear && drawn == bytes &&
                       link.ColorInForce == from.color;
  // The clear blanks the screen in the colour in force: the last one, begun in another colour
  // and still gathered whole, takes its one colour sequence to its front instead.
  const uint64_t unsent = link.GatheredTotal - link.Gathered.size();
  const bool movable = link.LastClearStart >= unsent && from.color != 0;
  if (repeats && (link.LastClearColor == from.color || movable)) {
    link.Gathered.resize(from.gathered);
    link.GatheredTotal = from.total;
    if (link.LastClearColor != from.color) {
      const std::string color = v.out.ColorTable[from.color];
      const size_t start = static_cast<size_t>(link.LastClearStart - unsent);
      const size_t at = link.Gathered.find(color, start);
      if (at != std::string::npos) link.Gathered.erase(at, color.size());
      link.Gathered.insert(start, color);
      link.LastClearColor = from.color;
    }
    return;
  }
  const bool whole_clear = bytes.rfind(std::string("\f") + kClearAndHome, 0) == 0;
  link.LastClear = whole_clear && ColorsSetBeforeText(bytes) ? drawn : std::string();
  link.LastClearStart = from.total;
  link.LastClearEnd = link.GatheredTotal;
  link.LastClearColor = from.color;
}

void FlushToLink(Visit& v) {
  if (v.link.Gathered.empty()) return;
  v.io.console.Flush();  // the local screen shows a text before the caller gets it
  // A hot key served during the wait may add to the bytes; they are taken after it.
  WaitClearToSend(v);
  const std::string bytes = std::move(v.link.Gathered);
  v.link.Gathered.clear();
  if (!v.call.LinkOpen || !v.line || bytes.empty()) return;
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
  // The caller's terminal already in colour n needs no sequence for it.
  const bool in_force = v.call.LinkOpen && v.link.ColorInForce == n;
  line.Prefix = in_force ? std::string() : v.out.ColorTable[n];
  v.io.console.Write(line.Text);
  if (v.call.LinkOpen && v.line) v.link.ColorInForce = n;
  Gather(v, line.Prefix);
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
