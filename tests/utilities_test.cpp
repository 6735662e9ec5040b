// The offline utilities against a scripted console: the dialogue and the files they leave.
#include "utilities/utilities.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frame/host_format.h"
#include "game/game_state.h"
#include "support/fake_platform.h"
#include "support/scratch_files.h"

namespace tc {
namespace {

using test::PutFile;
using test::ReadBytes;
using test::ScratchDir;

// Answers the questions from a script and keeps a transcript in which each answer is echoed
// as a terminal would echo it, and each clear shows as "[clear]".
class ScriptConsole : public LineConsole {
 public:
  explicit ScriptConsole(std::vector<std::string> lines) : lines_(lines.begin(), lines.end()) {}
  void Clear() override { out += "[clear]"; }
  void Write(const std::string& text) override { out += text; }
  std::optional<std::string> ReadLine() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    out += line + "\n";
    return line;
  }
  void Report(const std::string& line) override { reports.push_back(line); }
  size_t Unread() const { return lines_.size(); }

  std::string out;
  std::vector<std::string> reports;

 private:
  std::deque<std::string> lines_;
};

// ---- The one-item question ----

struct AskCase {
  AskKind kind;
  std::vector<std::string> lines;  // the last one is accepted
  std::string text;
  float number;
};

TEST(ConsoleAsk, TakesExactlyOneItemAndRefusesTheRest) {
  const AskCase cases[] = {
      {AskKind::kText, {""}, "", 0},
      {AskKind::kText, {"  My BBS  "}, "My BBS", 0},
      {AskKind::kText, {"\t lead"}, "lead", 0},
      {AskKind::kText, {"tab\t"}, "tab?", 0},  // only blanks are cut; the tab is a control byte
      {AskKind::kText, {"a, b", "\"a, b\""}, "a, b", 0},
      {AskKind::kText, {"\"one\" two", "\"one\"   "}, "one", 0},
      {AskKind::kText, {"\"one\",", "\"\""}, "", 0},
      {AskKind::kText, {"\"no closing quote, ok"}, "no closing quote, ok", 0},
      {AskKind::kText, {"say \"hi\""}, "say \"hi\"", 0},
      {AskKind::kText, {"trailing,", "trailing"}, "trailing", 0},
      {AskKind::kNumber, {"007"}, "", 7},
      {AskKind::kNumber, {""}, "", 0},
      {AskKind::kNumber, {"   "}, "", 0},
      {AskKind::kNumber, {"5x", "5"}, "", 5},
      {AskKind::kNumber, {"  30  "}, "", 30},
      {AskKind::kNumber, {"-1"}, "", -1},
      {AskKind::kNumber, {"2.5"}, "", 2.5},
      {AskKind::kNumber, {"&H10"}, "", 16},
      {AskKind::kNumber, {"abc", "1,2", "5 6", "\"5\"", "1e3"}, "", 1000},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.lines.back());
    ScriptConsole con(c.lines);
    const Answer a = ConsoleAsk(con, "Q", c.kind);
    EXPECT_EQ(con.Unread(), 0u);
    if (c.kind == AskKind::kText) {
      EXPECT_EQ(a.text, c.text);
    } else {
      EXPECT_EQ(a.number, c.number);
    }
  }
}

TEST(ConsoleAsk, RefusedAnswerAsksTheWholeQuestionAgain) {
  ScriptConsole con({"1,000 dollars", "\"1,000 dollars\""});
  EXPECT_EQ(ConsoleAsk(con, "SYSOP enter Prize--->", AskKind::kText).text, "1,000 dollars");
  EXPECT_EQ(con.out,
            "SYSOP enter Prize--->? 1,000 dollars\n"
            "Redo from start\n"
            "SYSOP enter Prize--->? \"1,000 dollars\"\n");
}

TEST(ConsoleAsk, EndOfInputStopsInsteadOfAskingForever) {
  ScriptConsole none({});
  EXPECT_THROW(ConsoleAsk(none, "Q", AskKind::kText), InputEnded);
  ScriptConsole refused({"5x", "x5"});
  EXPECT_THROW(ConsoleAsk(refused, "Q", AskKind::kNumber), InputEnded);
  EXPECT_EQ(refused.out, "Q? 5x\nRedo from start\nQ? x5\nRedo from start\nQ? ");
}

// ---- SETUP ----

const char* const kSetupOpening = "[clear]\nTumblecrest setup Program!\n\n";
const char* const kSetupClosing =
    "Setup complete! Manually rename the blank winner.scr and winner.bbs\n"
    "screens to what ever bulletin you specified in the setup. Tumblecrest\n"
    "will then take care of it....\n";

// Every question answered by Enter, but for the host version: asked until it is 2, 3 or 32.
TEST(Setup, EveryQuestionAnsweredByEnterButTheHostVersion) {
  ScratchDir dir;
  ScriptConsole con({"", "", "", "", "", "", "4", "32", "", ""});
  EXPECT_EQ(RunSetup(con, HostVersions()), kUtilityDone);
  const std::string version = "What version of WILDCAT! are you using (2, 3 or 32):? ";
  const std::string no_path =
      "Warning: no path is given; the door cannot write this bulletin at a win.\n";
  EXPECT_EQ(con.out, std::string(kSetupOpening) +
                         "Enter your BBS name: ? \n"
                         "SYSOP First Name:? \n"
                         "SYSOP Last Name:? \n"
                         "Enter the PATH to either CALLINFO.BBS (Wildcat 2.x) or\n"
                         "DOOR.SYS (Wildcat 3.x) EXAMPLE: C:\\WC\\Callinfo.bbs\n"
                         "Enter PATH to data file:? \n"
                         "Do you want to lock your COM port (Y/N):? \n" +
                         version + "\nThe version must be 2, 3 or 32.\n" + version +
                         "4\nThe version must be 2, 3 or 32.\n" + version + "32\n" +
                         "Enter PATH to your ANSI winner bulletin:? \n" + no_path +
                         "Enter PATH to your MONO winner bulletin:? \n" + no_path + kSetupClosing);
  EXPECT_EQ(ReadBytes("krobe.cfg"), "\r\n\r\n\r\n\r\nNO\r\n32\r\n\r\n\r\n");
  EXPECT_TRUE(con.reports.empty());
}

TEST(Setup, LockAnswerDecidesWhetherTheRateIsAsked) {
  struct Case {
    std::string lock;
    bool asks_rate;
  } cases[] = {{"y", true},    {"Y  ", true}, {"  Y", true},
               {"yes", false}, {"N", false},  {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("lock answer [" + c.lock + "]");
    ScratchDir dir;
    std::vector<std::string> lines = {"My BBS", "Jo", "Sysop", "/bbs/DOOR.SYS", c.lock};
    if (c.asks_rate) lines.push_back("19200 ");
    lines.insert(lines.end(), {"3", "/bbs/winner.ans", "/bbs/winner.asc"});
    ScriptConsole con(lines);
    EXPECT_EQ(RunSetup(con, HostVersions()), kUtilityDone);
    EXPECT_EQ(con.out.find("What baud rate to lock at (19200 MAX):? ") != std::string::npos,
              c.asks_rate);
    EXPECT_EQ(ReadBytes("krobe.cfg"), "My BBS\r\nJo\r\nSysop\r\n/bbs/DOOR.SYS\r\n" +
                                          std::string(c.asks_rate ? "19200" : "NO") +
                                          "\r\n3\r\n/bbs/winner.ans\r\n/bbs/winner.asc\r\n");
  }
}

TEST(Setup, CommaInTheBbsNameOnlyBetweenQuotes) {
  ScratchDir dir;
  ScriptConsole con(
      {"Tom, Dick and Harry", "\"Tom, Dick and Harry\"", "", "", "  C:\\WC\\x  ", "", "2", "", ""});
  EXPECT_EQ(RunSetup(con, HostVersions()), kUtilityDone);
  const std::string opening = std::string(kSetupOpening) +
                              "Enter your BBS name: ? Tom, Dick and Harry\n"
                              "Redo from start\n"
                              "Enter your BBS name: ? \"Tom, Dick and Harry\"\n"
                              "SYSOP First Name:? \n";
  EXPECT_EQ(con.out.substr(0, opening.size()), opening);
  EXPECT_EQ(ReadBytes("krobe.cfg"),
            "Tom, Dick and Harry\r\n\r\n\r\nC:\\WC\\x\r\nNO\r\n2\r\n\r\n\r\n");
}

TEST(Setup, InputEndingEarlyWritesNothing) {
  ScratchDir dir;
  PutFile("krobe.cfg", "old\r\n");
  ScriptConsole con({"My BBS", "Jo", "Sysop", "x", "y", "19200", "3", "/a"});
  EXPECT_EQ(RunSetup(con, HostVersions()), kUtilityInputEnded);
  EXPECT_EQ(ReadBytes("krobe.cfg"), "old\r\n");
  ASSERT_EQ(con.reports.size(), 1u);
  EXPECT_NE(con.reports[0].find("krobe.cfg was not written"), std::string::npos);
  EXPECT_EQ(con.out.find("Setup complete!"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST(Setup, FileThatCannotBeWrittenIsReportedByName) {
  ScratchDir dir;
  std::filesystem::create_directory("krobe.cfg");
  ScriptConsole con({"", "", "", "", "", "3", "", ""});
  EXPECT_EQ(RunSetup(con, HostVersions()), kUtilityFailed);
  ASSERT_EQ(con.reports.size(), 1u);
  EXPECT_EQ(con.reports[0].rfind("tumblecrest SETUP: krobe.cfg: ", 0), 0u) << con.reports[0];
  EXPECT_EQ(con.out.find("Setup complete!"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);  // no temp left
}

// ---- RESET ----

// 007, 5x then 5, an empty digit (0, refused) then 9, a prize refused then quoted, a name with
// blanks around it.
const std::vector<std::string> kResetAnswers = {
    "007", "5x",         "5", "", "9", "1,000 dollars", "\"1,000 dollars\"", "  John Smith  ",
    "100", "06-15-1994", "-1"};

const char* const kResetDialogue =
    "[clear]Reset the Combination and Prize!\n"
    "\n"
    "The first digit of the combination.....\n"
    "SYSOP enter digit #1--->? 007\n"
    "The second digit of the combination.....\n"
    "SYSOP enter digit #2--->? 5x\n"
    "Redo from start\n"
    "SYSOP enter digit #2--->? 5\n"
    "The third digit of the combination.....\n"
    "SYSOP enter digit #3--->? \n"
    "A digit of the combination must be 1 or more.\n"
    "SYSOP enter digit #3--->? 9\n"
    "SYSOP enter Prize--->? 1,000 dollars\n"
    "Redo from start\n"
    "SYSOP enter Prize--->? \"1,000 dollars\"\n"
    "SYSOP enter Dummy Player Name--->?   John Smith  \n"
    "SYSOP enter your 'high' number--->? 100\n"
    "SYSOP enter the current date--->? 06-15-1994\n"
    "Input the maximum number of try/turn....enter a -1 if you want\n"
    "unlimited tries--->? -1\n"
    "\n"
    "\n"
    "COMB.DAT is now configured......\n"
    "\n"
    "\n"
    "Want to make a new KROBE.LOG file?? ";

const char* const kResetFile =
    "7\r\n5\r\n9\r\n\"1,000 dollars\"\r\n\" \"\r\n\" \"\r\n\" \"\r\n\"John Smith\"\r\n100\r\n"
    "\"06-15-1994\"\r\n-1\r\n";

std::vector<std::string> ResetScript(const std::string& log_answer) {
  std::vector<std::string> lines = kResetAnswers;
  lines.push_back(log_answer);
  return lines;
}

TEST(Reset, WritesAFreshGameFromTheAnswers) {
  ScratchDir dir;
  PutFile("comb.dat", "old game\r\n");
  test::FakeClock clock;
  ScriptConsole con(ResetScript("N"));
  EXPECT_EQ(RunReset(con, clock, Settings{}), kUtilityDone);
  EXPECT_EQ(con.out, std::string(kResetDialogue) +
                         "N\n"
                         "New log file aborted.......\n"
                         "The combination has been reset and the krobe is ready!\n");
  EXPECT_EQ(ReadBytes("comb.dat"), kResetFile);
  EXPECT_TRUE(con.reports.empty());
}

TEST(Reset, NewLogOnlyForYesOrY) {
  struct Case {
    std::string answer;
    bool new_log;
  } cases[] = {{"y", true},   {"Yes", true},  {" yes ", true}, {"N", false},
               {"no", false}, {"yep", false}, {"", false}};
  const std::string header_end = " The SYSOP reset the combination on 06-15-1994 at 21:04:33.\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE("new-log answer [" + c.answer + "]");
    ScratchDir dir;
    PutFile("krobe.log", "   \r\n Bob tried the krobe on 06-14-1994 at 10:00:00\r\n");
    test::FakeClock clock;
    ScriptConsole con(ResetScript(c.answer));
    EXPECT_EQ(RunReset(con, clock, Settings{}), kUtilityDone);
    const std::string tail = con.out.substr(std::string(kResetDialogue).size());
    const std::string log = ReadBytes("krobe.log");
    if (c.new_log) {
      EXPECT_EQ(tail, c.answer +
                          "\n\nNew KROBE.LOG file was created!\n"
                          "The combination has been reset and the krobe is ready!\n");
      EXPECT_EQ(log.rfind(" " + test::Rep(176, 78) + "\r\n", 0), 0u);
      ASSERT_GT(log.size(), header_end.size());
      EXPECT_EQ(log.substr(log.size() - header_end.size()), header_end);
    } else {
      EXPECT_EQ(tail, c.answer +
                          "\nNew log file aborted.......\n"
                          "The combination has been reset and the krobe is ready!\n");
      EXPECT_EQ(log, "   \r\n Bob tried the krobe on 06-14-1994 at 10:00:00\r\n");
    }
    EXPECT_EQ(ReadBytes("comb.dat"), kResetFile);
  }
}

TEST(Reset, NameOrPrizeWithADoubleQuoteStillGivesAReadableFile) {
  ScratchDir dir;
  test::FakeClock clock;
  ScriptConsole con(
      {"1", "2", "3", "a \"free\" month", "Joe \"Dummy\" Doe", "9", "today", "4", ""});
  EXPECT_EQ(RunReset(con, clock, Settings{}), kUtilityDone);
  const GameState back = ReadGameState();
  EXPECT_EQ(back.Prize, "a 'free' month");
  EXPECT_EQ(back.LastPlayer, "Joe 'Dummy' Doe");
  EXPECT_EQ(back.HighNumber, 9);
  EXPECT_EQ(back.ResetDate, "today");
  EXPECT_EQ(back.TriesLeft, 4);
}

TEST(Reset, InputEndingEarlyWritesNothing) {
  // Ends among the eight questions, and at the new-log question.
  for (size_t answers : {size_t{3}, kResetAnswers.size()}) {
    SCOPED_TRACE(answers);
    ScratchDir dir;
    PutFile("comb.dat", "old game\r\n");
    PutFile("krobe.log", "old log\r\n");
    test::FakeClock clock;
    ScriptConsole con(
        std::vector<std::string>(kResetAnswers.begin(), kResetAnswers.begin() + answers));
    EXPECT_EQ(RunReset(con, clock, Settings{}), kUtilityInputEnded);
    EXPECT_EQ(ReadBytes("comb.dat"), "old game\r\n");
    EXPECT_EQ(ReadBytes("krobe.log"), "old log\r\n");
    ASSERT_EQ(con.reports.size(), 1u);
    EXPECT_EQ(con.reports[0].rfind("tumblecrest RESET: the input ended", 0), 0u);
    EXPECT_EQ(con.out.find("has been reset"), std::string::npos);
    // The question that found no answer is ended, so the report starts a line of its own.
    EXPECT_EQ(con.out.substr(con.out.size() - 3), "? \n");
  }
}

TEST(Reset, GameFileThatCannotBeWrittenStopsBeforeTheLog) {
  ScratchDir dir;
  std::filesystem::create_directory("comb.dat");
  PutFile("krobe.log", "old log\r\n");
  test::FakeClock clock;
  ScriptConsole con(ResetScript("yes"));
  EXPECT_EQ(RunReset(con, clock, Settings{}), kUtilityFailed);
  EXPECT_EQ(ReadBytes("krobe.log"), "old log\r\n");
  ASSERT_EQ(con.reports.size(), 1u);
  EXPECT_EQ(con.reports[0].rfind("tumblecrest RESET: comb.dat: ", 0), 0u) << con.reports[0];
  EXPECT_EQ(con.out.find("New KROBE.LOG"), std::string::npos);
}

// ---- MAINT ----

TEST(Maintenance, OnlyTheLastPlayerBecomesJohnDoe) {
  ScratchDir dir;
  // A won game, numbers in forms the writer does not use.
  PutFile("comb.dat",
          "+12\r\n034\r\n5.0\r\n\"A month, free\"\r\n\"YES\"\r\n\"Ann\"\r\n\"06-01-1994\"\r\n"
          "\"Ann\"\r\n100\r\n\"June 1\"\r\n9999\r\n");
  ScriptConsole con({});
  EXPECT_EQ(RunMaintenance(con, Settings{}), kUtilityDone);
  EXPECT_EQ(con.out,
            "[clear]Tumblecrest Maintenance Program.......\n[clear]Maintenance complete!\n");
  const std::string once =
      "12\r\n34\r\n5\r\n\"A month, free\"\r\n\"YES\"\r\n\"Ann\"\r\n\"06-01-1994\"\r\n"
      "\"John Doe\"\r\n100\r\n\"June 1\"\r\n9999\r\n";
  EXPECT_EQ(ReadBytes("comb.dat"), once);
  ScriptConsole again({});
  EXPECT_EQ(RunMaintenance(again, Settings{}), kUtilityDone);
  EXPECT_EQ(ReadBytes("comb.dat"), once);
}

TEST(Maintenance, MissingOrShortFileIsLeftAlone) {
  struct Case {
    std::optional<std::string> file;
    int code;
  } cases[] = {{std::nullopt, 53}, {"1\r\n2\r\n3\r\n\"prize\"\r\n", 62}, {"", 62}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ScratchDir dir;
    if (c.file) PutFile("comb.dat", *c.file);
    ScriptConsole con({});
    EXPECT_EQ(RunMaintenance(con, Settings{}), kUtilityFailed);
    EXPECT_EQ(con.out, "[clear]Tumblecrest Maintenance Program.......\n");
    ASSERT_EQ(con.reports.size(), 1u);
    EXPECT_EQ(con.reports[0].rfind("tumblecrest MAINT: comb.dat: ", 0), 0u) << con.reports[0];
    EXPECT_NE(con.reports[0].find("(error " + std::to_string(c.code) + ")"), std::string::npos)
        << con.reports[0];
    EXPECT_EQ(std::filesystem::exists("comb.dat"), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(ReadBytes("comb.dat"), *c.file);
    }
  }
}

// ---- The game file's lock, shared with the visits on other lines ----

TEST(GameFileLock, ResetAndMaintWaitForAVisitAndThenStopUntouched) {
  ScratchDir dir;
  const std::string game =
      "1\r\n2\r\n3\r\n\"p\"\r\n\" \"\r\n\" \"\r\n\" \"\r\n\"Ann\"\r\n9\r\n\"d\"\r\n3\r\n";
  PutFile("comb.dat", game);
  Settings short_wait;
  short_wait[SettingId::kLockTimeout] = "0.1";
  {
    test::FakeClock fake;
    test::FakeWaiter waiter(fake);
    FileLock visit = LockGameFile(waiter, 5000);  // a visit on another line, mid-admission
    ScriptConsole reset(ResetScript("y"));
    EXPECT_EQ(RunReset(reset, fake, short_wait), kUtilityFailed);
    ScriptConsole maint({});
    EXPECT_EQ(RunMaintenance(maint, short_wait), kUtilityFailed);
    for (const auto* con : {&reset, &maint}) {
      ASSERT_EQ(con->reports.size(), 1u);
      EXPECT_NE(con->reports[0].find("(error 90)"), std::string::npos) << con->reports[0];
    }
    EXPECT_EQ(ReadBytes("comb.dat"), game);
    EXPECT_FALSE(std::filesystem::exists("krobe.log"));
  }
  ScriptConsole maint({});  // the visit is over: the lock is free again
  EXPECT_EQ(RunMaintenance(maint, Settings{}), kUtilityDone);
}

}  // namespace
}  // namespace tc
