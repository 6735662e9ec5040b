// A remote visit of the real binary: the caller on a pseudo-terminal standing in for COM1 and
// the modem registers in a port file. The line's settings, the caller's screens, carrier loss and
// the DTR line left raised.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

constexpr const char* kIntroLine = "To play the Tumblecrest you must have COLOR turned on in";

class RemoteVisit : public DoorTest {
 protected:
  void SetUp() override { WriteFiles(); }
  // Both ends at the selection prompt.
  ::testing::AssertionResult AtPrompts() {
    return Until([&] { return AtSelectionPrompt(caller()) && AtSelectionPrompt(console()); },
                 "the selection prompt on both screens");
  }
  // The same text at (row, col) on both screens.
  ::testing::AssertionResult AtBoth(int row, int col, const std::string& text) {
    auto shown = [&](const Screen& s) {
      return s.Text(row, col, static_cast<int>(text.size())) == text;
    };
    return Until([&] { return shown(caller()) && shown(console()); },
                 "\"" + U(text) + "\" on both screens");
  }
};

struct LineCase {
  const char* name;
  KrobeCfg cfg;
  std::string drop_file;
  speed_t speed;
  const char* label;  // the caller's rate in the status bar
};

KrobeCfg Cfg(const std::string& host, const std::string& locked = "NO",
             const std::string& drop = "DOOR.SYS") {
  KrobeCfg c;
  c.host_version = host;
  c.locked_rate = locked;
  c.drop_file = drop;
  return c;
}
// (A pseudo-terminal keeps eight bits without parity whatever it is told, so the framing of a
// "7" line cannot be seen here; the unit tests of the line cover it.)
std::string CallInfoCode(const std::string& code) {
  CallInfo c;
  c.rate_code = code;
  c.data_bits = "8 bits";  // only the first character counts
  return c.Text();
}

class LineSettings : public DoorTest, public ::testing::WithParamInterface<LineCase> {};

// The port is opened at the rate and framing of the drop file (or the locked rate), raw, with
// the driver told to leave the modem lines alone.
TEST_P(LineSettings, FollowTheDropFile) {
  const LineCase& c = GetParam();
  WriteFiles(c.cfg);
  StartRemoteWith(c.drop_file);
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  termios t = door().LineTermios();
  EXPECT_EQ(cfgetospeed(&t), c.speed);
  EXPECT_TRUE(cfgetispeed(&t) == c.speed || cfgetispeed(&t) == B0) << cfgetispeed(&t);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (PARENB | PARODD));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_TRUE(t.c_cflag & CREAD);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_FALSE(t.c_iflag & (ICRNL | IXON | ISTRIP));
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  EXPECT_EQ(console().Text(24, 60, static_cast<int>(std::strlen(c.label)) + 2),
            "(" + std::string(c.label) + ")")
      << door().Dump();
}

INSTANTIATE_TEST_SUITE_P(Remote, LineSettings,
                         ::testing::Values(LineCase{"DoorSys2400", Cfg("3"), DoorSys{}.Text(),
                                                    B2400, "2400"},
                                           LineCase{"CallInfoCode3", Cfg("2", "NO", "CALLINFO.BBS"),
                                                    CallInfoCode("3"), B9600, "9600"},
                                           LineCase{"LockedAt19200", Cfg("3", "19200"),
                                                    DoorSys{}.Text(), B19200, "2400"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteVisit, ShowsTheIntroThenEndsOnCarrierLoss) {
  StartRemote();
  ASSERT_TRUE(OnCaller(kIntroPrompt));

  // The caller sees the intro in white; the sysop sees it too, above the status bar.
  auto row = caller().Find(kIntroLine);
  ASSERT_TRUE(row);
  EXPECT_TRUE(caller().ColoredAt(*row, 1, static_cast<int>(std::strlen(kIntroLine)), 15))
      << door().Dump();
  EXPECT_NE(caller().Raw().find(kIntroLine),
            std::string::npos);
  ASSERT_TRUE(OnConsole(kIntroPrompt));
  EXPECT_TRUE(console().Shows(kIntroLine));
  EXPECT_TRUE(StatusBar(console(), "Joe Caller", "2400", " 44"));

  // Carrier drops: the sysop alone is told, and DTR is left raised for the BBS.
  size_t sent = caller().Raw().size();
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  ports().Set(PortFile::kCom1Status, PortFile::kCarrierLost);
  std::string dropped = "Carrier Dropped - Returning to Rurari BBS";
  ASSERT_TRUE(At(console(), 5, 20, dropped));
  EXPECT_TRUE(Exits(0));
  EXPECT_TRUE(ScreenCheck(console()).Write(5, 20, dropped, 12));
  EXPECT_EQ(console().Row(24), std::string(80, ' ')) << door().Dump();
  EXPECT_EQ(caller().Raw().size(), sent)
      << "sent after the carrier was lost: " << U(caller().Raw().substr(sent));
  EXPECT_TRUE(ports().Get(PortFile::kCom1Control) & 1) << "DTR left down";
}

// The echo of a key waits for clear-to-send; a carrier that drops meanwhile ends the visit at
// once, with nothing more sent.
TEST_F(RemoteVisit, CarrierDroppedWhileWaitingForClearToSendEndsTheVisitAtOnce) {
  StartRemote();
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  ports().Set(PortFile::kCom1Status, PortFile::kCarrierUp & ~16);  // clear-to-send down
  const size_t sent = caller().Raw().size();
  door().CallerSends("x");
  ASSERT_TRUE(OnConsole("x"));
  door().PumpFor(Ms(100));
  EXPECT_EQ(caller().Raw().size(), sent) << "sent without clear-to-send";
  ports().Set(PortFile::kCom1Status, 0);
  // The old wait looked only at clear-to-send and gave up after a minute.
  EXPECT_TRUE(Exits(0, Ms(2000)));
  EXPECT_TRUE(console().Shows("Carrier Dropped - Returning to Rurari BBS"));
  EXPECT_EQ(caller().Raw().size(), sent);
}

// A failure during the visit is reported to the caller too, and the modem line is left up.
TEST_F(RemoteVisit, MissingGameFileIsReportedOnBothScreens) {
  ASSERT_TRUE(dir_.Read("comb.dat"));
  std::filesystem::remove(dir_ / "comb.dat");
  StartRemote({}, "2026-12-22 21:04:33");
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  door().CallerSends("c\r");
  ASSERT_TRUE(AtBoth(22, 30, kPause));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().CallerSends("\r");
  std::string closing =
      Rep(174, 1) + " Closing Tumblecrest and Returning to BBS -- Please Wait " + Rep(175, 1);
  ASSERT_TRUE(Until([&] { return caller().Shows(closing) && console().Shows(closing); },
                    "the closing line on both screens"));
  EXPECT_TRUE(Exits(1));
  for (Screen* s : {&caller(), &console()}) {
    auto row = s->Find("File not found");
    ASSERT_TRUE(row) << door().Dump();
    ScreenCheck report(*s);
    report.Text(*row + 1, 1, "Please notify SYSOP: Pgm failure in The Tumblecrest")
        .Text(*row + 2, 1, "Error  53 in line  0 ")
        .Text(*row + 3, 1, std::string(80, ' '))
        .Write(*row + 4, 1, closing, 15);
    EXPECT_TRUE(report);
  }
  EXPECT_NE(caller().Raw().find("File not found\r\nPlease notify SYSOP: Pgm failure in The "
                                "Tumblecrest\r\nError  53 in line  0\r\n"),
            std::string::npos);
  EXPECT_EQ(dir_.Read("krobe.err").value_or("<missing>"),
            "The Tumblecrest ERROR 53 at line 0 on 12-22-2026 at 21:04:33\r\n");
  EXPECT_FALSE(dir_.Exists("krobe.log"));
  EXPECT_TRUE(ports().Get(PortFile::kCom1Control) & 1) << "DTR left down";
}

TEST_F(RemoteVisit, CallerWinsOnTheSameGameScreen) {
  const std::string name = "Joe Caller";
  CombDat comb;
  StartRemote({}, "2026-12-22 21:04:33");
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  door().CallerSends("c\r");
  ASSERT_TRUE(AtBoth(22, 30, kPause));
  EXPECT_TRUE(TitleScreen(caller()));
  EXPECT_TRUE(TitleScreen(console()));
  door().CallerSends("\r");
  ASSERT_TRUE(AtPrompts());
  EXPECT_TRUE(GameScreen(caller(), comb, " 10"));
  EXPECT_TRUE(GameScreen(console(), comb, " 10"));
  EXPECT_TRUE(StatusBar(console(), name, "2400", " 44"));

  door().CallerSends("p;12;34;56\r");
  ASSERT_TRUE(AtBoth(14, 20, kPause));
  for (Screen* s : {&caller(), &console()}) {
    ScreenCheck panel(*s);
    panel.Write(9, 20, name, 15)
        .Write(9, 30, "....", 10)
        .Write(10, 20, "You won the PRIZE!", 10)
        .Write(13, 20, "Prize!!!!!", 10);
    for (int row : {13, 15, 17}) panel.Code(row, 76, 178).Fg(row, 76, 1, 10);
    EXPECT_TRUE(panel);
  }
  door().CallerSends("\r");
  ASSERT_TRUE(AtBoth(20, 1, kPause));
  ports().Set(PortFile::kCom1Control, 0);  // DTR is raised again at the end
  door().CallerSends("\r");
  ASSERT_TRUE(OnCaller(GoodbyeText()));
  EXPECT_TRUE(GoodbyeLine(caller()));
  EXPECT_TRUE(Exits(0));
  EXPECT_TRUE(ports().Get(PortFile::kCom1Control) & 1) << "DTR left down";

  // Title 1, three valid numbers 3, three clicks 3, three green marks 9, win 5 and 2.
  EXPECT_EQ(caller().Bells(), 23);
  EXPECT_EQ(
      dir_.Read("krobe.log").value_or("<missing>"),
      LogTry(name, "12-22-2026", "21:04:33") + LogWin(name, comb.prize, "12-22-2026", "21:04:33"));
  CombDat won = comb;
  won.won_flag = "YES";
  won.winner = name;
  won.win_date = "12-22-2026";
  won.last_player = name;
  EXPECT_EQ(dir_.Read("comb.dat").value_or("<missing>"), won.Text());
  EXPECT_EQ(U(dir_.Read("winner.ans").value_or("<missing>")), U(AnsiBulletin(name, comb.prize)));
  EXPECT_EQ(U(dir_.Read("winner.asc").value_or("<missing>")), U(MonoBulletin(name, comb.prize)));
}

}  // namespace
}  // namespace tc::e2e
