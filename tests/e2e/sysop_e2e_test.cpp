// The sysop's side of a visit on the real binary: the call clock's warnings and limit (also
// across midnight), the minutes keys, F10 and the chat. The door runs under libfaketime with a
// clock that stands still until the test moves it, so minutes pass in an instant and exactly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

std::string NumberText(int k) { return "Enter digit #" + std::to_string(k) + "---->"; }

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

std::string Warning(int minutes) {
  return "** You have " + std::to_string(minutes) + " minutes remaining! **";
}

class SysopSide : public DoorTest {
 protected:
  void SetUp() override { WriteFiles(); }

  // A remote visit of Joe Caller granted `minutes`, the clock standing at `start`.
  ::testing::AssertionResult RemoteAtIntro(
      const std::string& minutes, const std::string& start,
      std::vector<std::pair<std::string, std::string>> env = {}) {
    DoorSys drop;
    drop.minutes = minutes;
    StartRemote(drop, start, std::move(env));
    return Until([&] { return caller().Shows(kIntroPrompt) && console().Shows(kIntroPrompt); },
                 "the intro prompt on both screens");
  }
  ::testing::AssertionResult OnBoth(const std::string& text) {
    return Until([&] { return caller().Shows(text) && console().Shows(text); },
                 "\"" + U(text) + "\" on both screens");
  }
  // The caller answers the intro and the title and asks for a turn.
  ::testing::AssertionResult ToFirstNumber() {
    door().CallerSends("c\r");
    if (auto r = OnBoth(kTitleText); !r) return r;
    door().CallerSends("\r");
    if (auto r = Until([&] { return AtSelectionPrompt(caller()); }, "selection prompt"); !r)
      return r;
    door().CallerSends("p\r");
    return NumberPrompt(1);
  }
  // The caller types `first` at `prompt`, and once its echo shows on both screens (so the door
  // is reading the answer, past the prompt's own output and its clock tests) the clock moves on
  // to `moment`.
  ::testing::AssertionResult TypeThenSetClock(const std::string& prompt, const std::string& first,
                                              const std::string& moment) {
    door().CallerSends(first);
    auto r = OnBoth(prompt + first);
    if (r) SetClock(moment);
    return r;
  }
  ::testing::AssertionResult NumberPrompt(int k) {
    int row = 8 + 2 * k;
    std::string prompt = NumberText(k);
    auto waiting = [&](const Screen& s) {
      return s.Text(row, 23, 19) == prompt && s.Cursor() == std::pair(row, 42);
    };
    return Until([&] { return waiting(caller()) && waiting(console()); },
                 "the prompt for number " + std::to_string(k) + " on both screens");
  }
  // The time-limit end on both sides, with DTR left raised.
  void EndsWithTimeLimit() {
    ASSERT_TRUE(OnBoth("TIME LIMIT EXCEEDED!"));
    EXPECT_TRUE(Exits(0));
    auto row = console().Find("TIME LIMIT EXCEEDED!");
    EXPECT_TRUE(row && console().ColoredAt(*row, 1, 20, 12)) << door().Dump();
    const std::string& raw = caller().Raw();
    std::string tail = "TIME LIMIT EXCEEDED!\r";
    EXPECT_TRUE(raw.size() >= tail.size() && raw.substr(raw.size() - tail.size()) == tail)
        << U(raw.substr(raw.size() > 80 ? raw.size() - 80 : 0));
    EXPECT_TRUE(ports().Get(PortFile::kCom1Control) & 1) << "DTR left down";
  }
};

struct ClockCase {
  const char* name;
  const char* start;
};

class TimeRunsDown : public SysopSide, public ::testing::WithParamInterface<ClockCase> {};

// Granted 3 minutes, the caller has 2: warned at 2, 1 and 0 minutes left, each on the sysop's
// screen as a line and on the caller's as the text and a bell; then cut off.
TEST_P(TimeRunsDown, WarnsForEachOfTheLastMinutesThenEndsTheVisit) {
  const std::string start = GetParam().start;
  ASSERT_TRUE(RemoteAtIntro("3", start));
  EXPECT_TRUE(StatusBar(console(), "Joe Caller", "2400", " 2"));
  // The first warning comes before the intro's clear: the caller's screen, drawn at the wait,
  // never shows it; its bell rings.
  EXPECT_GE(caller().Bells(), 1);
  ASSERT_TRUE(ToFirstNumber());

  struct Step {
    long seconds;  // after the start
    int warned;    // -1: the limit
    int row;       // where the warning shows, below the answered prompt
  };
  for (Step step : {Step{60, 1, 11}, Step{90, 0, 13}}) {
    SCOPED_TRACE("at start + " + std::to_string(step.seconds) + " s");
    ASSERT_TRUE(
        TypeThenSetClock(NumberText(step.row == 11 ? 1 : 2), "5", MomentPlus(start, step.seconds)));
    door().CallerSends("0\r");
    ASSERT_TRUE(NumberPrompt(step.row == 11 ? 2 : 3));
    EXPECT_EQ(console().Text(step.row, 1, 35), Warning(step.warned)) << door().Dump();
    EXPECT_EQ(caller().Text(step.row, 1, 35), Warning(step.warned)) << door().Dump();
    EXPECT_NE(caller().Raw().find(Warning(step.warned)), std::string::npos);
  }
  // Each minute was warned about once, however many lines were written in it.
  for (int minutes : {1, 0})
    EXPECT_EQ(Count(caller().Raw(), Warning(minutes)), 1u) << minutes;
  ASSERT_TRUE(TypeThenSetClock(NumberText(3), "5", MomentPlus(start, 121)));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().CallerSends("0\r");
  EndsWithTimeLimit();
}

INSTANTIATE_TEST_SUITE_P(Clock, TimeRunsDown,
                         ::testing::Values(ClockCase{"Evening", "2026-12-22 10:00:00"},
                                           ClockCase{"AcrossMidnight", "2026-12-22 23:59:30"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Granted 5 minutes, the caller has 4 and sits at the game's prompt typing nothing: warned at
// three, two and one minutes left, each below the prompt with the prompt drawn again under it,
// and cut off at the deadline, with no line written meanwhile. libfaketime's clock stands still,
// so the door's sleep to its next clock event would last that long in real time: after each
// move of the clock a NUL from the caller, which the prompt ignores, wakes it.
TEST_F(SysopSide, IdleAtThePromptWarnedAndCutOffWhileItWaits) {
  const std::string start = "2026-12-22 10:00:00";
  ASSERT_TRUE(RemoteAtIntro("5", start));
  door().CallerSends("c\r");
  ASSERT_TRUE(OnBoth(kTitleText));
  door().CallerSends("\r");
  ASSERT_TRUE(Until([&] { return AtSelectionPrompt(caller()) && AtSelectionPrompt(console()); },
                    "the selection prompt on both screens"));
  const auto prompted_again = [](const Screen& s, int minutes) {
    const auto row = s.Find(Warning(minutes));
    return row && s.Text(*row + 1, 1, 12) == kGamePrompt && s.Cursor() == std::pair(*row + 1, 13);
  };
  for (const auto& [seconds, minutes] : {std::pair(61, 2), std::pair(121, 1), std::pair(181, 0)}) {
    SCOPED_TRACE(minutes);
    SetClock(MomentPlus(start, seconds));
    door().CallerSends(std::string(1, '\0'));
    ASSERT_TRUE(Until([&] { return prompted_again(caller(), minutes) &&
                                   prompted_again(console(), minutes); },
                      "the warning, and the prompt below it, on both screens"));
  }
  // Each warning once, each with its bell.
  for (int minutes : {2, 1, 0}) EXPECT_EQ(Count(caller().Raw(), Warning(minutes)), 1u) << minutes;
  EXPECT_GE(Count(caller().Raw(), "\x07"), 3u);
  SetClock(MomentPlus(start, 241));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().CallerSends(std::string(1, '\0'));
  EndsWithTimeLimit();
}

TEST_F(SysopSide, OneMinuteGrantedEndsAtTheFirstLineAfterItsSecond) {
  ASSERT_TRUE(RemoteAtIntro("1", "2026-12-22 10:00:00"));
  EXPECT_EQ(caller().Raw().find("** You have"), std::string::npos);
  ASSERT_TRUE(TypeThenSetClock(kIntroPrompt, "c", "2026-12-22 10:00:01"));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().CallerSends("\r");
  EndsWithTimeLimit();
  EXPECT_FALSE(console().Shows(kTitleText)) << door().Dump();
}

TEST_F(SysopSide, UpKeyAddsFiveMinutesAPress) {
  StartLocal("2026-12-22 10:00:00");
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  // A screen is drawn in one refresh, top to bottom: the bar may come a read after the prompt.
  EXPECT_TRUE(Until([&] { return bool(StatusBar(console(), "SysOp", "Local", " 998")); },
                    "the status bar"));
  auto prompt = console().Cursor();
  for (const char* shown : {" 1003", " 1008", " 1013"}) {
    door().Keys(keys::Up());
    ASSERT_TRUE(At(console(), 24, 76, shown));
  }
  door().Keys(keys::Down());
  ASSERT_TRUE(At(console(), 24, 76, " 1008"));
  EXPECT_TRUE(ScreenCheck(console()).Colors(24, 76, 5, 1, 7));
  EXPECT_TRUE(Until([&] { return console().Cursor() == prompt; }, "the cursor back at the prompt"));
  // The prompt still takes its answer.
  door().Keys("\r");
  ASSERT_TRUE(At(console(), 7, 26, kTitleText));
  EXPECT_TRUE(StatusBar(console(), "SysOp", "Local", " 1008"));
}

TEST_F(SysopSide, F10AtAPromptSendsTheCallerBack) {
  ASSERT_TRUE(RemoteAtIntro("45", "2026-12-22 10:00:00"));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().Keys(keys::F(10));
  std::string back = "Sysop has requested that you return to Rurari BBS";
  std::string closing =
      Rep(174, 1) + " Closing the WILDCAT! Door and Returning to BBS -- Please Wait " + Rep(175, 1);
  ASSERT_TRUE(OnBoth(closing));
  EXPECT_TRUE(Exits(0));
  for (Screen* s : {&caller(), &console()}) {
    auto row = s->Find(back);
    ASSERT_TRUE(row) << door().Dump();
    ScreenCheck check(*s);
    check.Fg(*row, 1, 39, 12)
        .Fg(*row, 40, 10, 14)
        .Text(*row + 1, 1, std::string(80, ' '))
        .Text(*row + 2, 1, std::string(80, ' '))
        .Write(*row + 3, 1, closing, 15);
    EXPECT_TRUE(check);
  }
  // The sysop's terminal has the last screen back on its normal screen, the prompt below it.
  EXPECT_EQ(console().Cursor(), std::make_pair(*console().Find(closing) + 1, 1)) << door().Dump();
  EXPECT_FALSE(console().Shows(kTitleText));
  EXPECT_TRUE(ports().Get(PortFile::kCom1Control) & 1) << "DTR left down";
}

TEST_F(SysopSide, ChatShowsBothSidesAndStopsTheClock) {
  ASSERT_TRUE(RemoteAtIntro("45", "2026-12-22 10:00:00"));
  door().Keys(keys::F(7));
  ASSERT_TRUE(OnBoth("Sysop CHAT active..."));
  ASSERT_TRUE(OnConsole("Sysop, press F8 to exit."));
  EXPECT_FALSE(caller().Shows("Sysop, press F8 to exit."));

  door().CallerSends("hi ");
  ASSERT_TRUE(OnBoth("hi "));
  door().Keys("yo");
  ASSERT_TRUE(OnBoth("hi yo"));
  for (Screen* s : {&caller(), &console()}) {
    auto row = s->Find("hi yo");
    ASSERT_TRUE(row);
    int col = static_cast<int>(s->Row(*row).find("hi yo")) + 1;
    EXPECT_TRUE(ScreenCheck(*s).Fg(*row, col, 2, 12).Fg(*row, col + 3, 2, 9));
  }
  // Each side's colour once for a run of its characters.
  EXPECT_NE(caller().Raw().find("mhi"), std::string::npos);
  EXPECT_NE(caller().Raw().find("myo"), std::string::npos);

  // Ten minutes of chat; F8 ends it and the caller's minutes are as they were.
  SetClock("2026-12-22 10:10:00");
  door().Keys(keys::F(8));
  ASSERT_TRUE(OnBoth("Sysop CHAT Deactivated.  Press <ENTER> to continue..."));
  ASSERT_TRUE(OnBoth("Joe Caller, press [R] to redraw the screen..."));
  door().CallerSends("\r");
  ASSERT_TRUE(Until([&] { return console().Text(7, 26, 28) == kTitleText; }, "the title"));
  EXPECT_TRUE(StatusBar(console(), "Joe Caller", "2400", " 44"));
}

TEST_F(SysopSide, AltDRunsAShellAndTheVisitGoesOn) {
  ASSERT_TRUE(RemoteAtIntro("45", "2026-12-22 10:00:00",
                            {{"PS1", "tc-shell> "}, {"TUMBLECREST_SHELL", "/bin/sh"}}));
  door().Keys(keys::AltD());
  ASSERT_TRUE(OnCaller("Sysop has dropped to DOS.  Please wait..."));
  ASSERT_TRUE(OnConsole(" Type EXIT to return to The Tumblecrest "));
  // The shell has the sysop's terminal once it prompts; the caller sees none of it.
  ASSERT_TRUE(OnConsole("tc-shell> "));
  door().Keys("echo shell-$((6*7))\r");
  ASSERT_TRUE(OnConsole("shell-42"));
  door().Keys("exit\r");
  ASSERT_TRUE(OnBoth("Sysop has returned from DOS, You may now resume..."));
  ASSERT_TRUE(OnBoth("Joe Caller, press [R] to redraw the screen"));
  EXPECT_FALSE(caller().Shows("shell-42"));
  EXPECT_TRUE(StatusBar(console(), "Joe Caller", "2400", " 44"));
  // The interrupted prompt takes the caller's answer.
  door().CallerSends("\r");
  EXPECT_TRUE(OnBoth(kTitleText));
}

// Alt-D runs a shell only where the sysop has named one (TUMBLECREST_SHELL), or in the sysop's
// own LOCAL visit ($SHELL). $SHELL is always a marker program that leaves a trace when run, so a
// shell that is off is seen to start nothing; the console shows one line on the bar's reminder
// row instead, and the visit goes on.
struct ShellCase {
  const char* name;
  bool local;
  std::optional<std::string> named;  // TUMBLECREST_SHELL ("marker": the marker), nullopt: unset
  bool on;
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellSwitch : public SysopSide, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellSwitch, AltDRunsOnlyANamedShell) {
  const ShellCase& c = GetParam();
  const std::string marker = dir() / "marker", trace = dir() / "shell-trace";
  dir().Write("marker", "#!/bin/sh\necho \"$0 ran\" >>" + trace + "\n");
  ASSERT_EQ(::chmod(marker.c_str(), 0755), 0);
  std::vector<std::pair<std::string, std::string>> env = {{"SHELL", marker}};
  if (c.named) env.emplace_back("TUMBLECREST_SHELL", *c.named == "marker" ? marker : *c.named);
  const std::string start = "2026-12-22 10:00:00";
  if (c.local) {
    Start({"LOCAL"}, start, false, env);
    ASSERT_TRUE(OnConsole(kIntroPrompt));
  } else {
    ASSERT_TRUE(RemoteAtIntro("45", start, env));
  }
  const std::string name = c.local ? "SysOp" : "Joe Caller", link = c.local ? "Local" : "2400";
  const std::string minutes = c.local ? " 998" : " 44";
  auto on_all = [&](const std::string& text) { return c.local ? OnConsole(text) : OnBoth(text); };
  auto type = [&](const std::string& text) {
    if (c.local) {
      door().Keys(text);
    } else {
      door().CallerSends(text);
    }
  };

  door().Keys(keys::AltD());
  if (c.on) {
    ASSERT_TRUE(on_all("Sysop has returned from DOS, You may now resume..."));
    EXPECT_EQ(dir().Read("shell-trace"), marker + " ran\n");
    type("c\r");
  } else {
    ASSERT_TRUE(At(console(), 25, 2, "The shell is off: set TUMBLECREST_SHELL"));
    EXPECT_TRUE(ScreenCheck(console())
                    .Text(24, 2, name)
                    .Text(24, 60, "(" + link + ")")
                    .Text(25, 41, std::string(40, ' '))
                    .Colors(24, 1, 80, 1, 7)
                    .Colors(25, 1, 80, 1, 7));
    EXPECT_FALSE(dir().Exists("shell-trace"));
    if (!c.local) {
      for (const char* console_only : {"Sysop has dropped", "The shell is off"})
        EXPECT_EQ(caller().Raw().find(console_only), std::string::npos) << console_only;
    }
    // The reminder comes back at the first look after five seconds; the prompt still waits.
    SetClock(MomentPlus(start, 6));
    type("c");
    ASSERT_TRUE(At(console(), 25, 2, "[Alt-D]=Drop to DOS"));
    type("\r");
  }
  ASSERT_TRUE(on_all(kTitleText));
  // Six seconds on the clock take the shell-off visits below a whole minute.
  EXPECT_TRUE(StatusBar(console(), name, link, c.on ? minutes : c.local ? " 997" : " 43"));
  EXPECT_EQ(dir().Exists("shell-trace"), c.on);
}

INSTANTIATE_TEST_SUITE_P(
    Visits, ShellSwitch,
    ::testing::Values(ShellCase{"BbsVisitUnset", false, std::nullopt, false},
                      ShellCase{"BbsVisitEmpty", false, "", false},
                      ShellCase{"BbsVisitNamed", false, "marker", true},
                      ShellCase{"LocalVisitTakesShell", true, std::nullopt, true}),
    [](const ::testing::TestParamInfo<ShellCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tc::e2e
