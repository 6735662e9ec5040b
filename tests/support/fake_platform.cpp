#include "support/fake_platform.h"

#include "door/output.h"
#include "support/door_helpers.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/failure.h"

namespace tc::test {

namespace {

long MsOfTime(const std::string& t) {
  auto field = [&](size_t pos) { return std::stol(t.substr(pos, 2)); };
  return ((field(0) * 60 + field(3)) * 60 + field(6)) * 1000;
}

// Civil date of a day number (days since 1970-01-01).
std::string DateOfDay(long z) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  long d = doy - (153 * mp + 2) / 5 + 1;
  long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02ld-%02ld-%04ld", m, d, y);
  return buf;
}

}  // namespace

FakeClock::FakeClock(std::string date, std::string time)
    : start_day_(DayNumber(date)), ms_(MsOfTime(time)) {}

ClockReading FakeClock::Now() {
  const long wall = ms_ + wall_step_ms_;
  long day = start_day_ + wall / 86400000;
  long s = (wall % 86400000) / 1000;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return {buf, DateOfDay(day), static_cast<int>(ms_ % 1000)};
}

void FakeClock::Set(const std::string& time) { ms_ = ms_ / 86400000 * 86400000 + MsOfTime(time); }

int FakeWaiter::Poll(std::vector<WaitFd>& fds, int timeout_ms) {
  ++waits;
  last_timeout_ms = timeout_ms;
  auto queued = [&] { return (keys_ ? keys_->Queued() : 0) + (links_ ? links_->Queued() : 0); };
  const size_t before = queued();
  if (on_wait) on_wait();
  for (WaitFd& f : fds) f.revents = 0;
  if (queued() > before) return 0;  // the test acted: the door looks again at once
  const long now = clock_.Ms();
  long until = timeout_ms < 0 ? LONG_MAX : now + timeout_ms;
  if (keys_) until = std::min(until, keys_->NextAfter(now));
  if (links_) until = std::min(until, links_->NextAfter(now));
  if (until == LONG_MAX) until = now + 60'000;
  if (longest_sleep_ms < until - now) until = now + longest_sleep_ms;
  if (until > now) clock_.Advance(until - now);
  return 0;
}

long FakeKeys::NextAfter(long now) const {
  long next = LONG_MAX;
  for (const Timed& t : keys_) {
    if (t.at_ms > now) next = std::min(next, t.at_ms);
  }
  return next;
}

std::optional<KeyEvent> FakeKeys::Read() {
  if (keys_.empty() || keys_.front().at_ms > clock_.Ms()) return std::nullopt;
  KeyEvent k = keys_.front().key;
  keys_.pop_front();
  return k;
}

void FakeKeys::Type(const std::string& text, long at_ms) {
  for (unsigned char c : text) Press(KeyEvent::Char(c), at_ms);
}

void FakeKeys::Press(KeyEvent key, long at_ms) {
  keys_.push_back({at_ms < 0 ? clock_.Ms() : at_ms, key});
}

void FakeLine::Send(std::string_view bytes) {
  ++owner_.sends;
  owner_.written.append(bytes);
  if (owner_.on_send) owner_.on_send();
}

size_t FakeLine::Waiting() {
  size_t n = 0;
  for (auto& [at, b] : owner_.incoming_) {
    if (at > owner_.clock_.Ms()) break;
    ++n;
  }
  return n;
}

uint8_t FakeLine::ReadByte() {
  uint8_t b = owner_.incoming_.front().second;
  owner_.incoming_.pop_front();
  return b;
}

void FakeLine::Close() {
  owner_.open = false;
  ++owner_.closes;
}

FakeLinks::FakeLinks(FakeClock& clock) : clock_(clock) { ports[0x3FE] = 176; }

void FakeLinks::Out(uint16_t address, uint8_t value) {
  if (registers_dead) {
    ++dead_register_uses;
    throw PlatformFailure(kDeviceIoError, "I/O ports: gone");
  }
  ports[address] = value;
}

uint8_t FakeLinks::In(uint16_t address) {
  if (registers_dead) {
    ++dead_register_uses;
    throw PlatformFailure(kDeviceIoError, "I/O ports: gone");
  }
  while (!changes_.empty() && changes_.front().at_ms <= clock_.Ms()) {
    ports[changes_.front().address] = changes_.front().value;
    changes_.pop_front();
  }
  if ((address & 7) == 6) ++status_reads;
  return ports[address];
}

void FakeLinks::SetAt(uint16_t address, uint8_t value, long at_ms) {
  auto at = changes_.begin();
  while (at != changes_.end() && at->at_ms <= at_ms) ++at;
  changes_.insert(at, Change{at_ms, address, value});
}

long FakeLinks::NextAfter(long now) const {
  long next = LONG_MAX;
  for (const Change& c : changes_) {
    if (c.at_ms > now && period_ms == 0) next = std::min(next, c.at_ms);
  }
  for (const auto& [at, byte] : incoming_) {
    if (at > now) next = std::min(next, at);
  }
  return next;
}

std::unique_ptr<Line> FakeLinks::Open(const std::string& open_text) {
  opened_with = open_text;
  open = true;
  return std::make_unique<FakeLine>(*this);
}

std::unique_ptr<Line> FakeLinks::OpenHandle(long handle, bool serial, bool raw,
                                            const std::string& open_text) {
  opened_handle = handle;
  opened_serial = serial;
  opened_raw = raw;
  return Open(open_text);
}

std::unique_ptr<Line> FakeLinks::OpenStandardIo(bool telnet) {
  opened_standard_io = telnet ? "telnet" : "stdio";
  return Open("");
}

void FakeLinks::CallerTypes(const std::string& bytes, long at_ms) {
  for (unsigned char c : bytes) incoming_.push_back({at_ms < 0 ? clock_.Ms() : at_ms, c});
}

// (Here, not in door_helpers.cpp: the fuzz targets link the fake platform alone.)
std::string Deduped(const std::string& bytes) {
  std::string out, in_force;
  for (size_t at = 0; at < bytes.size();) {
    if (bytes[at] != '\x1b') {
      out += bytes[at++];
      continue;
    }
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      in_force.clear();
      out += bytes[at++];
      continue;
    }
    size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
    const std::string sequence = bytes.substr(at, end + 1 - at);
    if (bytes[end] == 'm') {
      if (sequence == in_force) {
        at = end + 1;
        continue;
      }
      in_force = sequence;
    }
    out += sequence;
    at = end + 1;
  }
  return out;
}

std::string FakeLinks::Sent() const {
  // The door draws every colour it writes in; the caller's terminal, drawn by difference, gets
  // none already in force: the window leaves those out.
  return cleared_ < drawn.size() ? Deduped(drawn.substr(cleared_)) : std::string();
}

FakeDoor::FakeDoor() {
  waiter.Attach(&keys, &links);
  // The test caller's screen starts blank and known, so that each test sees the bytes of its
  // own cells (a visit's first screen going whole is a test of its own).
  visit.link.Caller.known = visit.link.Caller.pen_known = true;
  visit.link.Drawn = [this](const std::string& bytes) { links.drawn += bytes; };
}

std::string FakeDoor::ScreenRow(int row) const {
  std::string s(console.model().RowText(row));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace tc::test
