#include "support/door_helpers.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/call_clock.h"
#include "door/output.h"

namespace tc::test {

ScratchDir::ScratchDir() : old_(std::filesystem::current_path().string()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tc-door-XXXXXX").string();
  dir_ = ::mkdtemp(pattern.data());
  std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
  std::filesystem::current_path(old_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SamplePath(const std::string& name) { return std::string(TC_SAMPLES_DIR) + "/" + name; }

std::string Esc(const std::string& text) { return "\x1b" + text; }

std::string Sgr(int n) {
  static const char* const kCodes[] = {"",     "0;34", "0;32", "0;36", "0;31", "0;35",
                                       "0;33", "0;37", "1;30", "1;34", "1;32", "1;36",
                                       "1;31", "1;35", "1;33", "1;37"};
  return Esc("[" + std::string(kCodes[n]) + ";40m");
}

DoorKit::DoorKit(bool remote) {
  CallState& call = visit.call;
  visit.config.BbsName = "Test BBS";
  call.CallerName = "Joe Caller";
  call.CarriageReturn = "\r";
  call.LineFeed = "\n";
  call.FormFeed = "\f";
  call.LocalErase = "\x1d \x1d";
  call.RemoteErase = "\b \b";
  if (remote) {
    call.CommandTail = "NODE1.CFG";
    call.PortName = "COM1";
    call.ModemControlPort = kControl;
    call.ModemStatusPort = kStatus;
    call.RateText = "2400";
    call.LinkLabel = "2400";
    InitColors(visit);
    visit.line = links.Open("COM1:2400,N,8,1,CS,DS,CD");
    visit.ports = &links.Ports();
    call.LinkOpen = true;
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
  std::string s = links.sent.substr(taken_);
  taken_ = links.sent.size();
  return s;
}

int RowWith(const FakeDoor& door, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (door.ScreenRow(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

}  // namespace tc::test
