// A whole platform of fakes, so that a visit runs in-process: a console with no view, keys,
// caller bytes and modem register changes queued by the test (each from a moment of the fake
// clock), a modem register file, a clock that only the waits move, and a shell that counts its
// runs.
#pragma once

#include <array>
#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/visit.h"

namespace tc::test {

// Milliseconds since midnight of the start date; only Advance() moves it.
class FakeClock : public Clock {
 public:
  // `date` "mm-dd-yyyy", `time` "hh:mm:ss".
  explicit FakeClock(std::string date = "06-15-1994", std::string time = "21:04:33");
  ClockReading Now() override;
  long MonotonicMs() override { return ms_; }
  void Set(const std::string& time);  // same day
  void Advance(long ms) { ms_ += ms; }
  long Ms() const { return ms_; }
  // Moves the wall clock alone (daylight saving, a time step), not the monotonic clock.
  void StepWallClock(long ms) { wall_step_ms_ += ms; }

 private:
  long start_day_;
  long ms_;
  long wall_step_ms_ = 0;
};

class FakeKeys;
class FakeLinks;

// Sleeps by moving the fake clock: to the end of the timeout, or to the moment the next queued
// key, caller byte or register change of the attached fakes comes due, whichever is first; not
// at all when on_wait has queued something. A wait without a timeout and with nothing queued
// lets a minute pass (or longest_sleep_ms).
class FakeWaiter : public Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}
  int Poll(std::vector<WaitFd>& fds, int timeout_ms) override;
  void Attach(FakeKeys* keys, FakeLinks* links) {
    keys_ = keys;
    links_ = links;
  }
  long waits = 0;
  int last_timeout_ms = 0;          // what the last wait asked for
  long longest_sleep_ms = LONG_MAX;  // for a test that acts at its waits: none sleeps longer
  std::function<void()> on_wait;  // runs as each wait begins, before the clock moves

 private:
  FakeClock& clock_;
  FakeKeys* keys_ = nullptr;
  FakeLinks* links_ = nullptr;
};

struct Timed {
  long at_ms;  // available from this fake-clock moment
  KeyEvent key;
};

class FakeKeys : public KeySource {
 public:
  explicit FakeKeys(FakeClock& clock) : clock_(clock) {}
  std::optional<KeyEvent> Read() override;
  int Fd() const override { return -1; }
  // Keys available from now (or from `at_ms`).
  void Type(const std::string& text, long at_ms = -1);
  void Press(KeyEvent key, long at_ms = -1);
  // The first moment after `now` at which a queued key comes due; LONG_MAX for none.
  long NextAfter(long now) const;
  size_t Queued() const { return keys_.size(); }

 private:
  FakeClock& clock_;
  std::deque<Timed> keys_;
};

class FakeLinks;

class FakeLine : public Line {
 public:
  explicit FakeLine(FakeLinks& owner) : owner_(owner) {}
  void Send(std::string_view bytes) override;
  size_t Waiting() override;
  uint8_t ReadByte() override;
  int Fd() const override { return -1; }
  void Close() override;

 private:
  FakeLinks& owner_;
};

// The modem registers as a 64 KiB port space, and the caller's side of the line.
class FakeLinks : public LinkProvider, public ModemPorts {
 public:
  explicit FakeLinks(FakeClock& clock);
  std::unique_ptr<Line> Open(const std::string& open_text) override;
  // As Open, noting the handle.
  std::unique_ptr<Line> OpenHandle(long handle, bool serial, bool raw,
                                   const std::string& open_text) override;
  // As Open, noting which line.
  std::unique_ptr<Line> OpenStandardIo(bool telnet) override;
  ModemPorts& Ports() override { return *this; }
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;
  // Read at every look, unless `announced`: then the status register is taken to change only
  // with a hang-up, as a real line without modem lines, and the door may keep what it read.
  StatusWatch Watch() override {
    if (period_ms > 0) return {StatusWatch::By::kPeriod, {}, period_ms};
    if (!announced) return {};
    return {StatusWatch::By::kDescriptors, {}, 0};
  }
  bool announced = false;
  // Registers that no longer answer (a card gone): every In and Out fails, and is counted.
  bool registers_dead = false;
  int dead_register_uses = 0;
  // With a period: a driver that cannot announce its changes. The door must read the register
  // again every `period_ms`; a register change wakes no wait.
  int period_ms = 0;

  // The caller types: bytes available from now (or from `at_ms`).
  void CallerTypes(const std::string& bytes, long at_ms = -1);
  // The register at `address` takes `value` at the fake-clock moment `at_ms`.
  void SetAt(uint16_t address, uint8_t value, long at_ms);
  // The first moment after `now` at which a queued byte or register change comes due; LONG_MAX
  // for none.
  long NextAfter(long now) const;
  size_t Queued() const { return incoming_.size() + changes_.size(); }

  std::array<uint8_t, 65536> ports{};
  std::string opened_with;  // the open text of the last Open
  long opened_handle = -2;  // the handle of the last OpenHandle; -2 before any
  bool opened_serial = false;
  bool opened_raw = false;
  std::string opened_standard_io;  // "stdio" or "telnet" after OpenStandardIo
  // What the door has drawn for the caller (every byte it wrote into its model of the caller's
  // screen, sent or still to be sent, a colour already in force left out), from the last
  // ClearSent().
  std::string Sent() const;
  void ClearSent() { cleared_ = drawn.size(); }
  std::string written;  // every byte sent to the caller: what the model's renderer sent
  std::string drawn;    // every byte the door drew for the caller
  bool open = false;
  int closes = 0;
  std::function<void()> on_send;  // runs after each Send
  int sends = 0;                  // calls of Send
  int status_reads = 0;           // reads of a modem status register

 private:
  friend class FakeLine;
  FakeClock& clock_;
  std::deque<std::pair<long, uint8_t>> incoming_;
  struct Change {
    long at_ms;
    uint16_t address;
    uint8_t value;
  };
  std::deque<Change> changes_;  // in order of time
  size_t cleared_ = 0;
};

// A stop signal "arrives" when the test sets `signal`, a hang-up when it sets `hung_up`.
struct FakeStopSignals : StopSignals {
  int Received() const override { return signal; }
  bool HungUp() const override { return hung_up; }
  int signal = 0;
  bool hung_up = false;
};

class FakeShell : public Shell {
 public:
  bool IsOn() const override { return on; }
  void Run() override {
    ++runs;
    if (during) during();
  }
  bool on = true;
  int runs = 0;
  std::function<void()> during;
};

// Everything together, with a Visit ready to use. COM1's modem status register starts at 176
// (carrier, data set ready, clear to send).
struct FakeDoor {
  FakeDoor();
  FakeClock clock;
  FakeWaiter waiter{clock};
  FakeKeys keys{clock};
  Keyboard keyboard{keys};
  Console console;
  FakeLinks links{clock};
  FakeShell shell;
  FakeStopSignals stop;
  Platform platform{console, keyboard, clock, waiter, links, shell, stop};
  Visit visit{platform};

  // Row r (1-25) of the local screen as text, trailing blanks dropped.
  std::string ScreenRow(int row) const;
};

}  // namespace tc::test
