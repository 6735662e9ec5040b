// The status bar, the time keys' handler, the sysop's shell and the return to the BBS.
#include "door/status_bar.h"
#include "door/sysop_keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/line_input.h"
#include "sysop_visit.h"

namespace tc::test {
namespace {

const std::string kTitle = "The Tumblecrest 3.00";

void ExpectBarColours(const SysopVisit& d) {
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& cell = d.console.model().At(row, col);
      ASSERT_EQ(cell.fg, 1) << row << "," << col;
      ASSERT_EQ(cell.bg, 15) << row << "," << col;
    }
  }
}

TEST(StatusBar, LocalVisitCells) {
  SysopVisit d(Kind::kLocal, "SysOp");
  d.SetMinutesLeft(998);
  d.console.Write("left over from the last screen", true);
  ShowStatusBar(d.visit);

  EXPECT_EQ(d.Cells(24, 1, 7), " SysOp ");
  EXPECT_EQ(d.Cells(24, 28, 22), " " + kTitle + " ");
  EXPECT_EQ(d.Cells(24, 59, 9), " (Local) ");
  EXPECT_EQ(d.Cells(24, 75, 6), "  998 ");
  EXPECT_EQ(d.visit.call.TimeLeftText, " 998");
  EXPECT_EQ(d.Cells(25, 1, 21), " [Alt-D]=Drop to DOS ");
  EXPECT_EQ(d.Cells(25, 23, 25), " [F10]=Return to WILDCAT ");
  EXPECT_EQ(d.Cells(25, 48, 14), " [F7]=Chat On ");
  EXPECT_EQ(d.Cells(25, 61, 20), std::string(20, ' '));
  ExpectBarColours(d);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(d.ScreenRow(row), "") << row;

  const ConsoleModel& m = d.console.model();
  EXPECT_EQ(m.WindowTop(), 1);
  EXPECT_EQ(m.WindowBottom(), 23);
  EXPECT_EQ(m.Row(), 1);
  EXPECT_EQ(m.Col(), 1);
  EXPECT_TRUE(m.CursorVisible());
  EXPECT_EQ(m.Foreground(), 14);
  EXPECT_EQ(m.Background(), 0);
  EXPECT_EQ(d.links.Sent(), "");
}

TEST(StatusBar, TitleColumnFollowsLongNames) {
  struct Case {
    size_t name_length;
    size_t shown;  // characters of the name on the bar
    int title_col;
  };
  const Case cases[] = {{27, 27, 29}, {28, 28, 31}, {37, 37, 40}, {38, 37, 40}, {60, 37, 40}};
  for (const Case& c : cases) {
    std::string name;
    for (size_t i = 0; i < c.name_length; ++i) name += static_cast<char>('a' + i % 26);
    SysopVisit d(Kind::kRemote, name);
    ShowStatusBar(d.visit);
    SCOPED_TRACE(c.name_length);
    EXPECT_EQ(d.Cells(24, 2, static_cast<int>(c.shown)), name.substr(0, c.shown));
    EXPECT_EQ(
        d.Cells(24, 2 + static_cast<int>(c.shown), c.title_col - 2 - static_cast<int>(c.shown)),
        std::string(c.title_col - 2 - c.shown, ' '));
    EXPECT_EQ(d.Cells(24, c.title_col, 20), kTitle);
    EXPECT_EQ(d.Cells(24, c.title_col + 20, 60 - c.title_col - 20),
              std::string(60 - c.title_col - 20, ' '));
    EXPECT_EQ(d.Cells(24, 60, 6), "(2400)");
    EXPECT_EQ(d.Cells(24, 76, 5), " 29  ");
    EXPECT_EQ(d.Cells(25, 2, 19), "[Alt-D]=Drop to DOS");
    ExpectBarColours(d);
    EXPECT_EQ(d.ScreenRow(23), "");
  }
}

TEST(StatusBar, CallerGetsOneYellowLineOfBlanks) {
  SysopVisit d;
  ShowStatusBar(d.visit);
  EXPECT_EQ(d.links.Sent(), Sgr(14) + std::string(79, ' ') + "\r\n");
  EXPECT_EQ(d.visit.out.Line.Text, "");
}

TEST(StatusBar, FourDigitMinutesStayOnTheBar) {
  SysopVisit d(Kind::kLocal, "SysOp");
  d.SetMinutesLeft(1003);
  ShowStatusBar(d.visit);
  EXPECT_EQ(d.Cells(24, 75, 6), "  1003");
  EXPECT_EQ(d.Cells(24, 2, 5), "SysOp");  // nothing scrolled
  EXPECT_EQ(d.Cells(25, 2, 19), "[Alt-D]=Drop to DOS");
  ExpectBarColours(d);
}

// Minutes above 9999 show as 9999 (the visit keeps them all); a link without a rate shows no
// brackets.
TEST(StatusBar, MinutesAndLinkLabelAsTheyFit) {
  struct Case {
    int minutes;
    const char* label;
    const char* minutes_cells;
    const char* label_cells;
  };
  const Case cases[] = {{9999, "38400", "  9999", "(38400)"},
                        {32755, "38400", "  9999", "(38400)"},
                        {32755, "", "  9999", "       "}};
  for (const Case& c : cases) {
    SysopVisit d(Kind::kRemote, "Joe");
    d.SetMinutesLeft(c.minutes);
    d.visit.call.LinkLabel = c.label;
    ShowStatusBar(d.visit);
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(d.Cells(24, 75, 6), c.minutes_cells);
    EXPECT_EQ(d.Cells(24, 60, 7), c.label_cells);
  }
}

TEST(AdjustTime, TakingFiveMinutesFromTwoAndAHalfEndsTheVisit) {
  SysopVisit d;
  d.visit.call.CallDeadline = d.Now() + 150;
  ShowStatusBar(d.visit);
  EXPECT_EQ(d.Cells(24, 76, 5), " 2   ");
  AdjustTime(d.visit, -300);
  EXPECT_EQ(d.visit.call.CallDeadline - d.Now(), -150);
  EXPECT_EQ(d.Cells(24, 76, 5), "-3   ");
  EXPECT_EQ(d.visit.call.TimeLeftText, "-3");
  d.links.ClearSent();
  EXPECT_THROW(PutText(d.visit, "next line"), VisitEnded);
  EXPECT_NE(d.links.Sent().find("TIME LIMIT EXCEEDED!"), std::string::npos);
}

TEST(SysopReturn, F10WhileTheCallerTypes) {
  SysopVisit d;
  d.links.CallerTypes("ab");
  d.keys.Press(KeyEvent::Function(10), d.At(500));
  d.links.CallerTypes("never read\r", d.At(1000));
  EXPECT_THROW(ReadLine(d.visit), VisitEnded);
  // The echo, the pending last character once more, then the goodbye lines.
  EXPECT_EQ(d.links.Sent(),
            "abb\r\n" + Sgr(12) + "Sysop has requested that you return to " + Sgr(14) +
                "Rurari BBS\r\n\r\n\r\n" + Sgr(15) +
                "\xAE Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xAF\r\n");
  const int row = d.RowStarting("Sysop has requested");
  ASSERT_GT(row, 0);
  EXPECT_EQ(d.ScreenRow(row), "Sysop has requested that you return to Rurari BBS");
  EXPECT_EQ(d.ScreenRow(row - 1), "abb");
  EXPECT_EQ(d.links.ports[0x3FC] & 1, 1);  // DTR left raised
}

TEST(DropToDos, CallerIsToldAndThePromptGoesOn) {
  SysopVisit d;
  std::string banner;
  d.shell.during = [&] { banner = d.ScreenRow(1); };
  d.keys.Press(KeyEvent::Extended(32, 8), d.At(100));
  d.links.CallerTypes("42\r", d.At(1000));
  ReadLine(d.visit);

  EXPECT_EQ(d.shell.runs, 1);
  EXPECT_EQ(banner, std::string(18, ' ') + " Type EXIT to return to The Tumblecrest");
  EXPECT_EQ(d.visit.in.InputLine, "42");
  EXPECT_EQ(d.links.Sent(), "\r\n\r\n" + Sgr(14) + "Sysop has dropped to DOS.  Please wait..." +
                              "\r\n" + std::string(79, ' ') + "\r\n\r\n" +
                              "Sysop has returned from DOS, You may now resume..." + "\r\n" +
                              Sgr(10) + "Ann Caller" + ", press [R] to redraw the screen\r\n \r\n42\r\n");
  EXPECT_EQ(d.ScreenRow(1), "");
  EXPECT_EQ(d.ScreenRow(2), "Sysop has returned from DOS, You may now resume...");
  EXPECT_EQ(d.ScreenRow(3), "Ann Caller, press [R] to redraw the screen");
  EXPECT_EQ(d.Cells(24, 2, 10), "Ann Caller");
}

// With the shell off, Alt-D at a prompt shows one line on the bar's reminder row for five
// seconds, and nothing else: no shell, nothing to the caller, the mirrored screen, the cursor and
// the prompt as they were.
TEST(DropToDos, WithTheShellOffOnlyALineOnTheBarForAMoment) {
  for (Kind kind : {Kind::kRemote, Kind::kLocal, Kind::kDropFileLocal}) {
    SCOPED_TRACE(static_cast<int>(kind));
    SysopVisit d(kind);
    d.shell.on = false;
    ShowStatusBar(d.visit);
    const std::string reminder = d.ScreenRow(25);
    PutColored(d.visit, 11, "Selection-->");
    d.links.ClearSent();
    std::vector<std::pair<long, std::string>> shown;  // row 25 as each wait began
    const long start = d.clock.Ms();
    d.waiter.on_wait = [&] { shown.emplace_back(d.clock.Ms() - start, d.ScreenRow(25)); };
    d.keys.Press(KeyEvent::Extended(32, 8), d.At(1000));
    d.keys.Type("7\r", d.At(20000));
    ReadLine(d.visit);

    EXPECT_EQ(d.shell.runs, 0);
    EXPECT_EQ(d.visit.in.InputLine, "7");
    EXPECT_EQ(d.links.Sent(), kind == Kind::kRemote ? "7\r\n" : "");
    EXPECT_EQ(d.ScreenRow(1), "Selection-->7");
    EXPECT_EQ(d.ScreenRow(25), reminder);
    ExpectBarColours(d);
    // The line from the key on, the reminder again once five seconds have passed: the waits
    // begin at the start, at the key, at the end of the notice.
    const std::string notice = " The shell is off: set TUMBLECREST_SHELL";
    EXPECT_EQ(shown, (std::vector<std::pair<long, std::string>>{
                         {0, reminder}, {1000, notice}, {6000, reminder}}));
  }
}

// The notice's five seconds only ever cut a wait short: a wait whose own end comes first still
// ends then, whether it is the inactivity limit, the caller's time or the clear-to-send wait.
TEST(DropToDos, TheNoticeStretchesNoWait) {
  struct Case {
    const char* name;
    std::function<void(SysopVisit&)> set_up;
    long alt_d_ms;  // after the start
    long ends_ms;   // the wait's own end
    const char* shown;
  };
  const Case cases[] = {
      {"inactivity", [](SysopVisit&) {}, 297'000, 301'000, "No input in 5 minutes!"},
      {"time limit", [](SysopVisit& d) { d.visit.call.CallDeadline = d.Now() + 30; }, 28'000,
       31'000, "TIME LIMIT EXCEEDED!"},
      {"clear to send", [](SysopVisit& d) {
         d.links.ports[kStatus] = 128;  // carrier, no clear-to-send
         PutText(d.visit, "held");
       },
       57'000, 60'000,
       "Carrier Dropped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SysopVisit d(Kind::kRemote);
    d.shell.on = false;
    ShowStatusBar(d.visit);
    c.set_up(d);
    const long start = d.clock.Ms();
    d.keys.Press(KeyEvent::Extended(32, 8), d.At(c.alt_d_ms));
    bool noticed = false;
    d.waiter.on_wait = [&] { noticed = noticed || d.Cells(25, 2, 17) == "The shell is off:"; };
    EXPECT_THROW(ReadLine(d.visit), VisitEnded);
    EXPECT_TRUE(noticed);
    EXPECT_EQ(d.clock.Ms() - start, c.ends_ms);
    EXPECT_NE(RowWith(d, c.shown), 0);
  }
}

TEST(DropToDos, ShellOnlyWhereTheKeyboardIsTheSysops) {
  struct Case {
    Kind kind;
    int runs;
  };
  for (const Case& c :
       {Case{Kind::kLocal, 1}, Case{Kind::kRemote, 1}, Case{Kind::kDropFileLocal, 0}}) {
    SysopVisit d(c.kind);
    d.console.Write("the game screen", true);
    DropToDos(d.visit);
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(d.shell.runs, c.runs);
    if (c.runs == 0) {
      EXPECT_EQ(d.ScreenRow(1), "the game screen");
      EXPECT_EQ(d.links.Sent(), "");
    }
  }
}

}  // namespace
}  // namespace tc::test
