#include "support/door_helpers.h"

#include "door/call_clock.h"
#include "door/output.h"
#include "frame/call_reading.h"
#include "frame/door_frame.h"

namespace tc::test {

int RunTail(Platform& p, const std::string& tail, const std::string& as_typed,
            const std::string& drop_file) {
  CallRecords records;
  ReadCall(records, tail, as_typed, drop_file);
  return RunCall(p, records);
}

std::string SamplePath(const std::string& name) { return std::string(TC_SAMPLES_DIR) + "/" + name; }

std::string Esc(const std::string& text) { return "\x1b" + text; }

std::string Sgr(int n) {
  static const char* const kCodes[] = {"",     "0;34", "0;32", "0;36", "0;31", "0;35",
                                       "0;33", "0;37", "1;30", "1;34", "1;32", "1;36",
                                       "1;31", "1;35", "1;33", "1;37"};
  return Esc("[" + std::string(kCodes[n]) + ";40m");
}

void SetStartupTexts(CallState& call) {
  call.FormFeed = "\f";
  call.LocalErase = "\x1d \x1d";
  call.RemoteErase = "\b \b";
}

void OpenCom1(FakeDoor& door) {
  Visit& v = door.visit;
  v.call.PortName = "COM1";
  v.call.ModemControlPort = kControl;
  v.call.ModemStatusPort = kStatus;
  v.call.RateText = "2400";
  InitColors(v);
  v.line = door.links.Open("COM1:2400,N,8,1,CS,DS,CD");
  v.ports = &door.links.Ports();
  v.call.LinkOpen = true;
}

DoorKit::DoorKit(bool remote) {
  CallState& call = visit.call;
  visit.config.BbsName = "Test BBS";
  call.CallerName = "Joe Caller";
  SetStartupTexts(call);
  if (remote) {
    call.CommandTail = "NODE1.CFG";
    call.LinkLabel = "2400";
    OpenCom1(*this);
  } else {
    call.CommandTail = "LOCAL";
    call.IsLocal = 1;
    call.LinkLabel = "Local";
  }
  SecondsLeft(3600);
}

std::optional<int> DoorKit::Ends(const std::function<void()>& step) {
  try {
    step();
  } catch (const VisitEnded& end) {
    return end.status;
  }
  return std::nullopt;
}

std::string DoorKit::TakeSent() {
  // Bytes gathered and then dropped (a lost carrier) leave the total smaller.
  const std::string all = links.Sent();
  std::string s = taken_ < all.size() ? all.substr(taken_) : std::string();
  taken_ = all.size();
  return s;
}

int RowWith(const FakeDoor& door, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (door.ScreenRow(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace tc::test
