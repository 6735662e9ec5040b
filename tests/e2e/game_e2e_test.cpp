// The game in a LOCAL visit of the real binary, read off the sysop's console: the title and
// game screens, the tries count, turns typed ahead, invalid answers, a win with its files, and
// the two refusals.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

constexpr const char* kMoment = "2026-12-22 21:04:33";
constexpr const char* kDate = "12-22-2026";
constexpr const char* kTime = "21:04:33";

class LocalGame : public DoorTest {
 protected:
  // Starts a LOCAL visit under the fake clock and answers the intro with ENTER.
  ::testing::AssertionResult ToTitle(const CombDat& comb = {}) {
    comb_ = comb;
    WriteFiles({}, comb);
    StartLocal(kMoment);
    if (auto r = OnConsole(kIntroPrompt); !r) return r;
    door().Keys("\r");
    return At(console(), 22, 30, kPause);
  }
  // On to the game screen's prompt.
  ::testing::AssertionResult ToGame(const CombDat& comb = {}) {
    if (auto r = ToTitle(comb); !r) return r;
    door().Keys("\r");
    return AtPrompt();
  }
  // The selection prompt drawn and waiting for its answer.
  ::testing::AssertionResult AtPrompt() {
    return Until(
        [&] {
          return console().Text(18, 3, 12) == kGamePrompt &&
                 console().Cursor() == std::pair(18, 15);
        },
        "the selection prompt");
  }
  // The prompt of number k (1 to 3) waiting for its answer.
  ::testing::AssertionResult AtNumberPrompt(int k) {
    int row = 8 + 2 * k;
    std::string prompt = "Enter digit #" + std::to_string(k) + "---->";
    return Until(
        [&] {
          return console().Text(row, 23, 19) == prompt && console().Cursor() == std::pair(row, 42);
        },
        "the prompt for number " + std::to_string(k));
  }
  // ENTER at the closing pause and the goodbye screen; the visit ends with status 0.
  void LeavesThroughGoodbye() {
    ASSERT_TRUE(At(console(), 20, 1, kPause));
    door().Keys("\r");
    ASSERT_TRUE(OnConsole(GoodbyeText()));
    EXPECT_TRUE(GoodbyeLine(console()));
    EXPECT_TRUE(Exits(0));
  }

  CombDat comb_;
};

struct TriesCase {
  const char* stored;
  const char* shown;
};

class GameScreenFor : public LocalGame, public ::testing::WithParamInterface<TriesCase> {};

TEST_P(GameScreenFor, TitleThenGameScreenWithTheTriesCount) {
  CombDat comb;
  comb.tries = GetParam().stored;
  ASSERT_TRUE(ToTitle(comb));
  EXPECT_TRUE(TitleScreen(console()));
  EXPECT_TRUE(StatusBar(console(), "SysOp", "Local", " 998"));

  door().Keys("\r");
  ASSERT_TRUE(AtPrompt());
  EXPECT_TRUE(GameScreen(console(), comb, GetParam().shown));
  EXPECT_TRUE(StatusBar(console(), "SysOp", "Local", " 998"));

  // Admission logged the try and named the caller as the last player before the screen.
  EXPECT_EQ(dir_.Read("krobe.log").value_or("<missing>"), LogTry("SysOp", kDate, kTime));
  CombDat after = comb;
  after.last_player = "SysOp";
  EXPECT_EQ(dir_.Read("comb.dat").value_or("<missing>"), after.Text());
}

INSTANTIATE_TEST_SUITE_P(Tries, GameScreenFor,
                         ::testing::Values(TriesCase{"3", " 3"}, TriesCase{"-1", " 9999"}),
                         [](const auto& info) {
                           return std::string(info.param.stored[0] == '-' ? "Unlimited" : "Three");
                         });

TEST_F(LocalGame, StoredZeroTriesEndsAtTheFirstGameScreen) {
  CombDat comb;
  comb.tries = "0";
  ASSERT_TRUE(ToTitle(comb));
  door().Keys("\r");
  ASSERT_TRUE(At(console(), 14, 23, kPause));
  ScreenCheck panel(console());
  panel.Write(10, 23, "Your number of tryies have", 13)
      .Write(11, 23, "been used! See you later...", 13);
  EXPECT_TRUE(panel);
  EXPECT_FALSE(console().Shows(kGamePrompt)) << door().Dump();
  door().Keys("\r");
  LeavesThroughGoodbye();
  EXPECT_EQ(dir_.Read("krobe.log").value_or("<missing>"), LogTry("SysOp", kDate, kTime));
}

TEST_F(LocalGame, TurnTypedAheadAnswersAllThreePrompts) {
  CombDat comb;
  comb.tries = "3";
  ASSERT_TRUE(ToGame(comb));
  door().Keys("p;12;40;99\r");
  ASSERT_TRUE(At(console(), 18, 20, kPause));

  ScreenCheck turn(console());
  turn.Write(10, 23, "Turning 12 ....CLICK!", 10)
      .Write(12, 23, "Turning 40 .....nothing.", 10)
      .Write(14, 23, "Turning 99 .....nothing.", 10)
      // 12 is right; 40 is 6 from 34; 99 is 43 from 56.
      .Text(13, 67, std::string(9, ' ') + Rep(178, 1))
      .Text(15, 67, std::string(8, ' ') + Rep(178, 1) + " ")
      .Text(17, 67, std::string(4, ' ') + Rep(178, 1) + std::string(5, ' '))
      .Fg(13, 76, 1, 10)
      .Fg(15, 75, 1, 12)
      .Fg(17, 71, 1, 12);
  EXPECT_TRUE(turn);

  door().Keys("\r");
  ASSERT_TRUE(Until([&] { return console().Text(11, 13, 2) == " 2"; }, "two tries left"));
  ASSERT_TRUE(AtPrompt());
  ScreenCheck after(console());
  after.Text(10, 23, std::string(28, ' '))
      .Text(12, 23, std::string(28, ' '))
      .Text(14, 23, std::string(28, ' '))
      .Code(13, 76, 178)
      .Code(15, 75, 178)
      .Code(17, 71, 178);
  EXPECT_TRUE(after);
}

TEST_F(LocalGame, InvalidAnswersAreAskedAgainAndCostNoTry) {
  CombDat comb;
  comb.tries = "3";
  ASSERT_TRUE(ToGame(comb));
  door().Keys("p\r");
  ASSERT_TRUE(AtNumberPrompt(1));
  EXPECT_TRUE(console().ColoredAt(10, 23, 19, 11)) << door().Dump();

  auto refused = [&](const std::string& answer, int k) {
    SCOPED_TRACE("answer \"" + answer + "\" to number " + std::to_string(k));
    door().Keys(answer + "\r");
    ASSERT_TRUE(At(console(), 18, 20, kPause));
    EXPECT_TRUE(ScreenCheck(console()).Write(17, 20, "Not a valid number!", 14));
    door().Keys("\r");
    ASSERT_TRUE(AtNumberPrompt(k));
    EXPECT_EQ(console().Text(17, 20, 37), std::string(37, ' ')) << door().Dump();
    EXPECT_EQ(console().Text(18, 20, 37), std::string(37, ' ')) << door().Dump();
  };
  for (const char* answer : {"0", "abc", "", "101"}) refused(answer, 1);

  door().Keys("100\r");  // the high number itself is valid
  ASSERT_TRUE(AtNumberPrompt(2));
  refused("101", 2);
  EXPECT_EQ(console().Text(10, 42, 3), "100") << door().Dump();  // the first answer stands
  door().Keys("34\r56\r");
  ASSERT_TRUE(At(console(), 18, 20, kPause));
  ScreenCheck turn(console());
  turn.Write(10, 23, "Turning 100 .....nothing.", 10)
      .Write(12, 23, "Turning 34 ....CLICK!", 10)
      .Write(14, 23, "Turning 56 ....CLICK!", 10)
      .Code(13, 69, 178)  // 100 is 88 from 12
      .Fg(13, 69, 1, 12)
      .Code(15, 76, 178)
      .Fg(15, 76, 1, 10)
      .Code(17, 76, 178)
      .Fg(17, 76, 1, 10);
  EXPECT_TRUE(turn);
  door().Keys("\r");
  EXPECT_TRUE(Until([&] { return console().Text(11, 13, 2) == " 2"; }, "two tries left"));
}

TEST_F(LocalGame, WinRecordsTheWinAndWritesBothBulletins) {
  dir_.Write("krobe.log", "an earlier entry\r\n");
  CombDat comb;
  ASSERT_TRUE(ToTitle(comb));
  door().Keys("\r");
  ASSERT_TRUE(AtPrompt());
  door().Keys("p;12;34;56\r");
  ASSERT_TRUE(At(console(), 14, 20, kPause));

  ScreenCheck panel(console());
  panel.Write(9, 20, "SysOp", 15)
      .Write(9, 25, "....", 10)
      .Write(10, 20, "You won the PRIZE!", 10)
      .Write(11, 20, "Please leave a comment to the", 10)
      .Write(12, 20, "Sysop so you can claim your", 10)
      .Write(13, 20, "Prize!!!!!", 10)
      .Text(10, 38, std::string(13, ' '))  // the turn's lines are cleared under the panel
      .Text(12, 47, std::string(4, ' '));
  for (int row : {13, 15, 17}) panel.Code(row, 76, 178).Fg(row, 76, 1, 10);
  EXPECT_TRUE(panel);

  // Log and game file are written before the pause, the bulletins only after it.
  EXPECT_EQ(dir_.Read("krobe.log").value_or("<missing>"),
            "an earlier entry\r\n" + LogTry("SysOp", kDate, kTime) +
                LogWin("SysOp", comb.prize, kDate, kTime));
  CombDat won = comb;
  won.won_flag = "YES";
  won.winner = "SysOp";
  won.win_date = kDate;
  won.last_player = "SysOp";
  won.tries = "10";
  EXPECT_EQ(dir_.Read("comb.dat").value_or("<missing>"), won.Text());
  EXPECT_FALSE(dir_.Exists("winner.ans"));
  EXPECT_FALSE(dir_.Exists("winner.asc"));

  door().Keys("\r");
  ASSERT_TRUE(At(console(), 20, 1, kPause));
  EXPECT_EQ(U(dir_.Read("winner.ans").value_or("<missing>")), U(AnsiBulletin("SysOp", comb.prize)));
  EXPECT_EQ(U(dir_.Read("winner.asc").value_or("<missing>")), U(MonoBulletin("SysOp", comb.prize)));
  LeavesThroughGoodbye();
  EXPECT_EQ(dir_.Read("comb.dat").value_or("<missing>"), won.Text());
}

// A console that sends a line feed for ENTER (WWIV's local console, a terminal in icrnl) plays
// the game; one that sends CR LF gives one ENTER for the pair.
TEST_F(LocalGame, AConsoleThatSendsLineFeedsForEnterPlaysTheGame) {
  WriteFiles();
  StartLocal(kMoment);
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  door().Keys("c\r\n");
  ASSERT_TRUE(At(console(), 22, 30, kPause));
  // Still at the title's pause: the pair's LF answered nothing.
  door().Keys("x");
  ASSERT_TRUE(At(console(), 22, 30, std::string(kPause) + "x"));
  door().Keys("\b\n");
  ASSERT_TRUE(AtPrompt());
  door().Keys("p;12;34;56\n");
  ASSERT_TRUE(At(console(), 14, 20, kPause));
  door().Keys("\n");
  ASSERT_TRUE(At(console(), 20, 1, kPause));
  EXPECT_TRUE(dir_.Exists("winner.ans"));
  door().Keys("\n");
  ASSERT_TRUE(OnConsole(GoodbyeText()));
  EXPECT_TRUE(Exits(0));
  EXPECT_NE(dir_.Read("comb.dat").value_or("").find("YES"), std::string::npos);
}

struct Refusal {
  const char* name;
  CombDat comb;
  std::vector<std::pair<int, std::string>> first_panel;  // rows at column 20
  std::vector<std::pair<int, std::string>> second_panel;
  std::vector<std::array<int, 4>> first_colours;  // row, column, count, colour
};

CombDat WonBy(const std::string& winner) {
  CombDat c;
  c.won_flag = "YES";
  c.winner = winner;
  c.win_date = "11-30-2026";
  c.last_player = "SysOp";  // also the last player: the won panel comes first
  return c;
}
CombDat LastPlayedBy(const std::string& name) {
  CombDat c;
  c.last_player = name;
  return c;
}

class Refused : public LocalGame, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refused, ShowsItsPanelAndAddsNothing) {
  const Refusal& r = GetParam();
  dir_.Write("krobe.log", "an earlier entry\r\n");
  ASSERT_TRUE(ToTitle(r.comb));
  door().Keys("\r");
  ASSERT_TRUE(At(console(), 14, 20, kPause));
  ScreenCheck first(console());
  for (const auto& [row, text] : r.first_panel) first.Text(row, 20, text);
  for (const auto& [row, col, n, fg] : r.first_colours) first.Fg(row, col, n, fg);
  EXPECT_TRUE(first);
  EXPECT_FALSE(console().Shows(kGamePrompt)) << door().Dump();
  door().Keys("\r");
  if (!r.second_panel.empty()) {
    ASSERT_TRUE(Until([&] { return console().Text(9, 20, 11) == "Winner was:"; }, "winner"));
    ASSERT_TRUE(At(console(), 14, 20, kPause));
    ScreenCheck second(console());
    for (const auto& [row, text] : r.second_panel) second.Text(row, 20, text);
    second.Fg(9, 20, 11, 14).Fg(10, 20, 10, 10).Fg(11, 20, 24, 14).Fg(12, 20, 10, 10);
    EXPECT_TRUE(second);
    door().Keys("\r");
  }
  LeavesThroughGoodbye();
  EXPECT_EQ(dir_.Read("krobe.log").value_or("<missing>"), "an earlier entry\r\n");
  EXPECT_EQ(dir_.Read("comb.dat").value_or("<missing>"), r.comb.Text());
}

INSTANTIATE_TEST_SUITE_P(Admission, Refused,
                         ::testing::Values(Refusal{"AlreadyWon",
                                                   WonBy("Joe Caller"),
                                                   {{9, "Sorry, somebody has already won the"},
                                                    {10, "prize. You'll have to wait until"},
                                                    {11, "the SYSOP resets the combination!"},
                                                    {12, "Please leave him a comment...."}},
                                                   {{9, "Winner was:"},
                                                    {10, "Joe Caller"},
                                                    {11, "The date of winning was:"},
                                                    {12, "11-30-2026"}},
                                                   {{9, 20, 35, 12}, {12, 20, 30, 12}}},
                                           Refusal{
                                               "SamePlayer",
                                               LastPlayedBy("SysOp"),
                                               {{9, "Sorry, SysOp"},
                                                {10, "you'll have to wait until some-"},
                                                {11, "body else plays before you can"},
                                                {12, "try the krobe again!"}},
                                               {},
                                               {{9, 20, 7, 12}, {9, 27, 5, 9}, {10, 20, 31, 12}}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e

namespace tc::e2e {
namespace {

// The shipped demo directory, copied as scripts/play.sh copies it.
class DemoDirectory : public DoorTest {
 protected:
  void SetUp() override {
    for (const char* name : {"krobe.cfg", "comb.dat", "DOOR.SYS"}) {
      std::ifstream in(std::string(TC_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
      ASSERT_TRUE(in) << name;
      std::ostringstream bytes;
      bytes << in.rdbuf();
      dir_.Write(name, bytes.str());
    }
  }
};

TEST_F(DemoDirectory, PlaysALocalGame) {
  StartLocal();
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  door().Keys("\r");
  ASSERT_TRUE(At(console(), 7, 26, kTitleText));
  door().Keys("\r");
  ASSERT_TRUE(Until([&] { return AtSelectionPrompt(console()); }, "the selection prompt"));
  EXPECT_TRUE(GameScreen(console(), CombDat{}, " 10"));
  door().Keys("q\r");
  ASSERT_TRUE(At(console(), 20, 1, kPause));
  door().Keys("\r");
  ASSERT_TRUE(OnConsole(GoodbyeText()));
  EXPECT_TRUE(Exits(0));
}

TEST_F(DemoDirectory, TakesTheRemoteCallerOfItsDropFile) {
  PortFile ports(dir_ / "ioports");
  ports.Set(PortFile::kCom1Status, PortFile::kCarrierUp);
  Start({"krobe.cfg"}, "2026-12-22 10:00:00", true, {{"TUMBLECREST_IOPORTS", ports.path()}});
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  EXPECT_TRUE(StatusBar(console(), "Demo Caller", "38400", " 29"));
  door().Keys(keys::F(10));
  EXPECT_TRUE(Exits(0));
}

// A terminal of no usable type (TERM unset, or "dumb") is drawn for the built-in ANSI
// description: the intro is shown and its keys are read, one warning line said so.
TEST_F(DemoDirectory, LocalOnATerminalOfNoUsableTypeAnswersTheIntro) {
  for (const char* term : {static_cast<const char*>(nullptr), "dumb"}) {
    SCOPED_TRACE(term ? term : "unset");
    DoorOptions options;
    options.args = {"LOCAL"};
    options.cwd = dir_.path();
    if (term != nullptr) {
      options.env = {{"TERM", term}};
    } else {
      options.unset = {"TERM"};
    }
    door_ = std::make_unique<DoorProcess>(options);
    ASSERT_TRUE(OnConsole(kIntroPrompt));
    door().Keys("q\r");
    ASSERT_TRUE(OnConsole(kPause));
    door().Keys("\r");
    EXPECT_TRUE(Exits(0));
    EXPECT_TRUE(console().Shows("Closing Door and Returning you to")) << door().Dump();
    EXPECT_FALSE(console().Shows("[F10]=Return to WILDCAT")) << door().Dump();
    EXPECT_NE(console().Raw().find("drawing for an ANSI terminal (the built-in description)"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tc::e2e
