// The fixture of the visits on a modern host: a door directory for a node whose BBS writes a
// DOOR.SYS with LF line ends naming COM1:, the door's environment with the port map set, the
// door's clock held at a known moment, and waits over a session that report every screen and
// log when what they wait for never comes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "e2e/support/door_process.h"
#include "e2e/support/door_test.h"
#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_session.h"
#include "e2e/support/screen.h"

namespace tc::e2e {

inline constexpr const char* kHostMoment = "2026-12-22 21:04:33";
inline constexpr const char* kHostDate = "12-22-2026";
inline constexpr const char* kHostTime = "21:04:33";

// What came between the first `prompt` in `received` and the next form feed, without colour
// sequences and line ends: the echo of the answer, and whatever else wrongly came with it.
inline std::string EchoAfter(const std::string& received, std::string_view prompt) {
  size_t at = received.find(prompt);
  if (at == std::string::npos) return "<no prompt>";
  at += prompt.size();
  std::string between = received.substr(at, received.find('\f', at) - at);
  std::string echo;
  for (size_t i = 0; i < between.size(); ++i) {
    if (between[i] == '\x1b') {
      while (i < between.size() && !std::isalpha(static_cast<unsigned char>(between[i]))) ++i;
    } else if (between[i] != '\r' && between[i] != '\n') {
      echo += between[i];
    }
  }
  return echo;
}

// A moment of the visit for the caller to hang up at: the keys typed at the game's selection
// prompt and the prompt then waiting for its answer.
struct HangUp {
  const char* name;
  const char* keys;
  const char* waiting;
  bool won;  // the turn was the winning one
};
inline constexpr HangUp kHangUps[] = {
    {"MidTurn", "p\r12\r", "Enter digit #2---->", false},
    {"AtTheWinPause", "p;12;34;56\r", "Press [ENTER] to continue...", true},
};
inline std::string HangUpName(const ::testing::TestParamInfo<HangUp>& info) {
  return info.param.name;
}

class HostVisit : public ::testing::Test {
 protected:
  // krobe.cfg, NODE1.CFG (its copy, as the BBS names it), DOOR.SYS and comb.dat, from cfg_,
  // drop_ and comb_ as the test has set them.
  void WriteDoor() {
    dir_.Write("krobe.cfg", cfg_.Text());
    dir_.Write("NODE1.CFG", cfg_.Text());
    dir_.Write(cfg_.drop_file, drop_.Text());
    dir_.Write("comb.dat", comb_.Text());
  }

  // The door's whole environment with TUMBLECREST_COM1 = `com1`, under the held clock.
  std::vector<std::string> DoorEnv(const std::string& com1) {
    std::vector<std::string> env = DoorBaseEnvironment();
    env.push_back("TUMBLECREST_COM1=" + com1);
    clock_ = std::make_unique<FakeTime>(dir_ / ".clock", kHostMoment);
    AddFakeTime(env, clock_->path());
    return env;
  }
  // An environment for a program the caller runs (the telnet client).
  static std::vector<std::string> CallerEnv() {
    return {"TERM=xterm-256color", "LANG=C.UTF-8", "HOME=/tmp", "PATH=/usr/bin:/bin"};
  }

  // Things to pump, and to show when a wait fails.
  void Watch(Channel& channel) { session_.Watch(channel); }
  void Watch(Child& child) { session_.Watch(child); }
  void Show(const std::string& name, const Screen& screen) { screens_.push_back({name, &screen}); }
  void ShowLog(const std::string& name, const Channel& log) { logs_.push_back({name, &log}); }

  ::testing::AssertionResult Until(const std::function<bool()>& done, const std::string& what,
                                   Ms deadline = kDeadline) {
    if (session_.WaitFor(done, deadline)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never saw: " << what << "\n" << Dump();
  }
  // `text` at (row, col) of `screen`.
  ::testing::AssertionResult At(const Screen& screen, int row, int col, std::string_view text) {
    return Until([&] { return screen.Text(row, col, static_cast<int>(text.size())) == text; },
                 "\"" + U(text) + "\" at " + std::to_string(row) + "," + std::to_string(col));
  }
  // The selection prompt drawn and waiting for its answer.
  ::testing::AssertionResult AtGamePrompt(const Screen& screen) {
    return Until([&] { return AtSelectionPrompt(screen); }, "the selection prompt");
  }
  // `text` drawn with the cursor right after it: a prompt waiting for its answer.
  ::testing::AssertionResult Prompting(const Screen& screen, std::string_view text) {
    return Until(
        [&] {
          auto row = screen.Find(text);
          if (!row) return false;
          auto col = static_cast<int>(screen.Row(*row).find(text) + text.size()) + 1;
          return screen.Cursor() == std::pair(*row, col);
        },
        "\"" + U(text) + "\" waiting for its answer");
  }
  // The process ends with `status`, not by a signal and without a core.
  ::testing::AssertionResult Exits(Child& child, int status) {
    if (!Until([&] { return child.Reap(); }, "the end of the process"))
      return ::testing::AssertionFailure() << "still running";
    if (child.CoreDumped()) return ::testing::AssertionFailure() << "dumped core\n" << Dump();
    if (child.ExitStatus() != status)
      return ::testing::AssertionFailure()
             << "exit status " << child.ExitStatus() << ", expected " << status << "\n"
             << Dump();
    return ::testing::AssertionSuccess();
  }

  // The game file as admission leaves it for `caller`: only LastPlayer changed.
  CombDat AdmittedFile(const std::string& caller) const {
    CombDat admitted = comb_;
    admitted.last_player = caller;
    return admitted;
  }
  // The game file as a win by `caller` on the held date leaves it.
  // The winning turn counts no try, so the count goes back as the first drawing left it.
  CombDat WonFile(const std::string& caller) const {
    CombDat won = AdmittedFile(caller);
    won.won_flag = "YES";
    won.winner = caller;
    won.win_date = kHostDate;
    return won;
  }
  std::string File(const std::string& name) const { return dir_.Read(name).value_or("<missing>"); }
  // No core file was left in the door directory.
  bool NoCoreFile() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().filename().string().rfind("core", 0) == 0) return false;
    return true;
  }

  using Typist = std::function<void(std::string_view)>;

  // The intro in white, its prompt waiting for the answer with nothing typed after it.
  void SeesIntro(const Screen& s) {
    ASSERT_TRUE(Prompting(s, kIntroPrompt));
    for (const char* line :
         {"To play the Tumblecrest you must have COLOR turned on in", "WILDCAT..........",
          "Enter a [C] to continue or [Q] to quit back to the BBS.", kIntroPrompt}) {
      auto row = s.Find(line);
      ASSERT_TRUE(row) << "no \"" << line << "\"\n" << Dump();
      auto col = static_cast<int>(s.Row(*row).find(line)) + 1;
      EXPECT_TRUE(s.ColoredAt(*row, col, static_cast<int>(std::string_view(line).size()), 15))
          << line << "\n"
          << Dump();
    }
    auto row = *s.Find(kIntroPrompt);
    EXPECT_EQ(s.Text(row, 16), std::string(65, ' ')) << "answered before the caller typed\n"
                                                     << Dump();
  }

  // From the intro, answered with `answer`, past the title's pause to the game's first prompt.
  void ReachesTheGame(const Screen& s, const Typist& type, std::string_view answer = "\r") {
    ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
    type(answer);
    ASSERT_TRUE(At(s, 22, 30, kPause));
    type("\r");
    ASSERT_TRUE(AtGamePrompt(s));
  }

  // From the title screen (the intro answered) through a winning turn to the goodbye line,
  // the caller typing through `type`; every screen on the way is checked.
  void WinsFromTheTitle(const Screen& s, const Typist& type) {
    ASSERT_TRUE(At(s, 22, 30, kPause));
    EXPECT_TRUE(TitleScreen(s));
    type("\r");
    ASSERT_TRUE(AtGamePrompt(s));
    EXPECT_TRUE(GameScreen(s, comb_, " 10"));
    // The sysop's status bar is the console's alone.
    EXPECT_EQ(s.Row(24) + s.Row(25), std::string(160, ' ')) << Dump();

    type("p;12;34;56\r");
    ASSERT_TRUE(At(s, 14, 20, kPause));
    ScreenCheck panel(s);
    panel.Write(9, 20, drop_.caller, 15)
        .Write(9, 20 + static_cast<int>(drop_.caller.size()), "....", 10)
        .Write(10, 20, "You won the PRIZE!", 10)
        .Write(11, 20, "Please leave a comment to the", 10)
        .Write(12, 20, "Sysop so you can claim your", 10)
        .Write(13, 20, "Prize!!!!!", 10);
    for (int row : {13, 15, 17}) panel.Code(row, 76, 178).Fg(row, 76, 1, 10);
    EXPECT_TRUE(panel);
    type("\r");
    ASSERT_TRUE(At(s, 20, 1, kPause));
    type("\r");
    ASSERT_TRUE(Until([&] { return s.Shows(GoodbyeText()); }, "the goodbye line"));
    EXPECT_TRUE(GoodbyeLine(s));
  }

  // The win is in the log (after the admission's entry: five lines), the game file and both
  // bulletins.
  void WinRecorded() {
    const std::string& name = drop_.caller;
    EXPECT_EQ(File("krobe.log"),
              LogTry(name, kHostDate, kHostTime) + LogWin(name, comb_.prize, kHostDate, kHostTime));
    EXPECT_EQ(File("comb.dat"), WonFile(name).Text());
    EXPECT_EQ(U(File("winner.ans")), U(AnsiBulletin(name, comb_.prize)));
    EXPECT_EQ(U(File("winner.asc")), U(MonoBulletin(name, comb_.prize)));
    EXPECT_FALSE(dir_.Exists("krobe.err")) << File("krobe.err");
  }

  // What a visit that ended at `hang_up` leaves: admitted and logged, the game file whole and
  // naming the caller; a win recorded only when it was the win's pause, and no bulletin, as
  // those come after that pause.
  void EndedByHangUp(const struct HangUp& hang_up);

  // The door's files after a visit that ended before a win: admitted and logged, the game file
  // whole and naming the caller, no bulletin.
  void EndedWithoutAWin() {
    const std::string& name = drop_.caller;
    EXPECT_EQ(File("krobe.log"), LogTry(name, kHostDate, kHostTime));
    EXPECT_EQ(File("comb.dat"), AdmittedFile(name).Text());
    NoBulletinNorFailure();
  }
  void NoBulletinNorFailure() {
    EXPECT_FALSE(dir_.Exists("winner.ans"));
    EXPECT_FALSE(dir_.Exists("winner.asc"));
    EXPECT_FALSE(dir_.Exists("krobe.err")) << File("krobe.err");
    EXPECT_TRUE(NoCoreFile());
  }

  std::string Dump() const {
    std::string s;
    for (const auto& [name, screen] : screens_) s += "--- " + name + " ---\n" + screen->Dump();
    for (const auto& [name, log] : logs_) s += "--- " + name + " ---\n" + log->got() + "\n";
    return s;
  }

  DoorDir dir_;
  KrobeCfg cfg_;
  CombDat comb_;
  DoorSys drop_;
  std::unique_ptr<FakeTime> clock_;
  Session session_;
  std::vector<std::pair<std::string, const Screen*>> screens_;
  std::vector<std::pair<std::string, const Channel*>> logs_;
};

inline void HostVisit::EndedByHangUp(const HangUp& hang_up) {
  if (!hang_up.won) return EndedWithoutAWin();
  const std::string& name = drop_.caller;
  EXPECT_EQ(File("krobe.log"),
            LogTry(name, kHostDate, kHostTime) + LogWin(name, comb_.prize, kHostDate, kHostTime));
  EXPECT_EQ(File("comb.dat"), WonFile(name).Text());
  NoBulletinNorFailure();
}

}  // namespace tc::e2e
