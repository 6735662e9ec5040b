// The fixture of the end-to-end tests: a door directory with the sysop's files, the door started
// in it locally or for a remote caller on the line pty, and waits that report both screens when
// what they wait for never comes.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <memory>
#include <string>
#include <string_view>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "e2e/support/door_process.h"

namespace tc::e2e {

// CP437 text shown as UTF-8, so that failed comparisons read as the screen would.
inline std::string U(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// "YYYY-MM-DD hh:mm:ss" plus `seconds`, in UTC.
inline std::string MomentPlus(const std::string& moment, long seconds) {
  tm t{};
  ::strptime(moment.c_str(), "%Y-%m-%d %H:%M:%S", &t);
  time_t when = ::timegm(&t) + seconds;
  gmtime_r(&when, &t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
  return buf;
}

class DoorTest : public ::testing::Test {
 protected:
  // Writes krobe.cfg and comb.dat (and, for a remote visit, DOOR.SYS).
  void WriteFiles(const KrobeCfg& cfg = {}, const CombDat& comb = {}) {
    cfg_ = cfg;
    dir_.Write("krobe.cfg", cfg.Text());
    dir_.Write("comb.dat", comb.Text());
  }

  // Starts the door in the directory. With `fake_moment` the door's clock stands at that moment
  // ("YYYY-MM-DD hh:mm:ss", UTC) until the test moves it with SetClock.
  DoorProcess& Start(std::vector<std::string> args, const std::string& fake_moment = "",
                     bool caller_line = false,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
    DoorOptions options;
    options.args = std::move(args);
    options.cwd = dir_.path();
    options.caller_line = caller_line;
    options.env = std::move(env);
    if (!fake_moment.empty()) {
      clock_ = std::make_unique<FakeTime>(dir_ / ".clock", fake_moment);
      options.fake_time_file = clock_->path();
    }
    door_ = std::make_unique<DoorProcess>(options);
    return *door_;
  }
  DoorProcess& StartLocal(const std::string& fake_moment = "") {
    return Start({"LOCAL"}, fake_moment);
  }
  // A remote caller on COM1 per DOOR.SYS, the modem registers in a port file with carrier up.
  // The BBS names the node's configuration file, NODE1.CFG, a copy of krobe.cfg.
  DoorProcess& StartRemote(const DoorSys& drop = {}, const std::string& fake_moment = "",
                           std::vector<std::pair<std::string, std::string>> env = {}) {
    return StartRemoteWith(drop.Text(), fake_moment, std::move(env));
  }
  // The same with the drop file's bytes as given (a CALLINFO.BBS, say).
  DoorProcess& StartRemoteWith(const std::string& drop_file, const std::string& fake_moment = "",
                               std::vector<std::pair<std::string, std::string>> env = {}) {
    dir_.Write("NODE1.CFG", cfg_.Text());
    dir_.Write(cfg_.drop_file, drop_file);
    ports_ = std::make_unique<PortFile>(dir_ / "ioports");
    ports_->Set(PortFile::kCom1Status, PortFile::kCarrierUp);
    env.emplace_back("TUMBLECREST_IOPORTS", ports_->path());
    return Start({"NODE1.CFG"}, fake_moment, true, std::move(env));
  }
  void SetClock(const std::string& moment) { clock_->Set(moment); }

  DoorProcess& door() { return *door_; }
  Screen& console() { return door_->console(); }
  Screen& caller() { return door_->caller(); }
  PortFile& ports() { return *ports_; }
  const DoorDir& dir() const { return dir_; }

  // Waits for a condition of the screens; on failure the message shows both screens.
  ::testing::AssertionResult Until(const std::function<bool()>& done, const std::string& what,
                                   Ms deadline = kDeadline) {
    if (door_->WaitFor(done, deadline)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never saw: " << what << "\n" << door_->Dump();
  }
  ::testing::AssertionResult OnConsole(std::string_view text, Ms deadline = kDeadline) {
    return Until([&] { return console().Shows(text); }, "console shows \"" + U(text) + "\"",
                 deadline);
  }
  ::testing::AssertionResult OnCaller(std::string_view text, Ms deadline = kDeadline) {
    return Until([&] { return caller().Shows(text); }, "caller sees \"" + U(text) + "\"", deadline);
  }
  // Text at (row, col) on a screen.
  ::testing::AssertionResult At(Screen& screen, int row, int col, std::string_view text,
                                Ms deadline = kDeadline) {
    return Until([&] { return screen.Text(row, col, static_cast<int>(text.size())) == text; },
                 "\"" + U(text) + "\" at " + std::to_string(row) + "," + std::to_string(col),
                 deadline);
  }
  ::testing::AssertionResult Exits(int expected_status, Ms deadline = kDeadline) {
    auto status = door_->WaitExit(deadline);
    if (!status) return ::testing::AssertionFailure() << "the door did not end\n" << door_->Dump();
    if (*status != expected_status)
      return ::testing::AssertionFailure()
             << "exit status " << *status << ", expected " << expected_status << "\n"
             << door_->Dump();
    return ::testing::AssertionSuccess();
  }

  DoorDir dir_;
  KrobeCfg cfg_;
  std::unique_ptr<FakeTime> clock_;
  std::unique_ptr<PortFile> ports_;
  std::unique_ptr<DoorProcess> door_;
};

}  // namespace tc::e2e
