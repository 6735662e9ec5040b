// Helpers for the tests of the door kit, the frame, the sysop's keys and the game: the colour
// sequences, the start-up's texts, a caller on COM1, and a FakeDoor set up as the start-up
// leaves a visit.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "door/call_clock.h"
#include "support/fake_platform.h"
#include "support/scratch_files.h"

namespace tc::test {

// The sample drop files of tests/fixtures/samples.
std::string SamplePath(const std::string& name);

// The first row of the local screen whose text contains `text`; 0 when none.
int RowWith(const FakeDoor& door, const std::string& text);

// ESC followed by `text`.
std::string Esc(const std::string& text);
// The caller's sequence for door colour n.
std::string Sgr(int n);
// `bytes` with every colour sequence that sets the colour already in force taken out (an escape
// other than a CSI one makes the colour unknown): the caller's screen, drawn by difference,
// never gets one. Defined in fake_platform.cpp, whose window on the caller's bytes uses it.
std::string Deduped(const std::string& bytes);

// A visit for a command tail as the program starts one, on the fakes: the call read (ReadCall),
// then run (RunCall); its exit status.
int RunTail(Platform& p, const std::string& tail, const std::string& as_typed = "",
            const std::string& drop_file = "");

// COM1's registers on the fake line.
inline constexpr uint16_t kControl = 0x3FC, kStatus = 0x3FE;
inline constexpr uint8_t kCarrierAndCts = 176;  // DCD, DSR and CTS

// The line ends and erase sequences the start-up sets for every visit.
void SetStartupTexts(CallState& call);
// A caller on COM1 at 2400 with the modem's lines up: the registers, the colour table built
// and the link open, as the start-up leaves a remote visit.
void OpenCom1(FakeDoor& door);

struct DoorKit : FakeDoor {
  // Remote: a caller on COM1 at 2400, the link open, the colour table built. Local: no link.
  // Either way the texts of the start-up are set and the deadline is an hour away.
  explicit DoorKit(bool remote = true);

  // Runs `step`; the status it ended the visit with, or nullopt when it returned.
  std::optional<int> Ends(const std::function<void()>& step);
  // Bytes sent to the caller since the last call.
  std::string TakeSent();
  int RowWith(const std::string& text) const { return test::RowWith(*this, text); }
  float Now() { return SecondsOfDay(visit); }
  void SecondsLeft(float seconds) { visit.call.CallDeadline = Now() + seconds; }

 private:
  size_t taken_ = 0;
};

}  // namespace tc::test
