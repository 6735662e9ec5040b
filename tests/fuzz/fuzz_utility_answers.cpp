// The sysop's answers to SETUP, RESET and MAINT, one line each: whatever the utilities accept
// and write must read back as a configuration file and a game file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/config_file.h"
#include "frame/host_format.h"
#include "game/game_state.h"
#include "platform/system/failure.h"
#include "support/fake_platform.h"
#include "support/fuzz_files.h"
#include "utilities/utilities.h"

using tc::fuzz::Require;

namespace {

// The answers as lines typed at the terminal: ended by LF, CR or CR LF.
class TypedLines : public tc::LineConsole {
 public:
  explicit TypedLines(const std::string& bytes) {
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '\r' && bytes[i] != '\n') {
        line += bytes[i];
        continue;
      }
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines_.push_back(line);
      line.clear();
    }
    if (!line.empty()) lines_.push_back(line);
  }
  void Clear() override {}
  void Write(const std::string&) override {}
  std::optional<std::string> ReadLine() override {
    if (next_ == lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  void Report(const std::string&) override {}

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tc::fuzz::EnterScratchDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const char* file : {"krobe.cfg", tc::kGameFile, "krobe.log"}) std::filesystem::remove(file);

  TypedLines setup(bytes);
  const int set_up = tc::RunSetup(setup, tc::HostVersions());
  Require(set_up == tc::kUtilityDone || set_up == tc::kUtilityInputEnded, "SETUP ends cleanly");
  if (set_up == tc::kUtilityDone) {
    tc::test::FakeDoor door;
    tc::ReadConfig(door.visit, "krobe.cfg");
  }

  TypedLines reset(bytes);
  tc::test::FakeClock clock;
  const int was_reset = tc::RunReset(reset, clock, tc::Settings{});
  Require(was_reset == tc::kUtilityDone || was_reset == tc::kUtilityInputEnded,
          "RESET ends cleanly");
  if (was_reset != tc::kUtilityDone) return 0;
  const tc::GameState fresh = tc::ReadGameState();
  Require(fresh.WonFlag == " " && fresh.WinnerName == " " && fresh.WinDate == " ",
          "a reset game has no winner");

  TypedLines maintenance(bytes);
  Require(tc::RunMaintenance(maintenance, tc::Settings{}) == tc::kUtilityDone, "MAINT runs on a reset game");
  tc::GameState lifted = tc::ReadGameState();
  Require(lifted.LastPlayer == "John Doe", "MAINT lifts the last-player rule");
  lifted.LastPlayer = fresh.LastPlayer;
  Require(lifted == fresh, "MAINT changes nothing else");
  return 0;
}
