// The sysop's chat: both sides' characters in their colours, the end keys, word wrap and the
// clock held still.
#include "door/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "sysop_visit.h"

namespace tc::test {
namespace {

const std::string kOpening = "\r\n\r\n" + Sgr(10) + "Sysop CHAT active...\r\n\r\n";

std::string Closing(const std::string& pending = "") {
  return "\r\n" + Sgr(10) + "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n" + Sgr(14) +
         "Ann Caller" + Sgr(10) + ", press [R] to redraw the screen...\r\n\r\n" + pending + "\r\n";
}

std::string Caller(const std::string& text) {
  std::string out;
  for (char c : text) out += Sgr(12) + c;
  return out;
}
std::string Sysop(const std::string& text) {
  std::string out;
  for (char c : text) out += Sgr(9) + c;
  return out;
}

struct Key {
  long at;  // ms from the start of the chat
  KeyEvent key;
};

// The chat as F7 starts it: the caller's bytes at once, the sysop's text at 500 ms, then the
// `later` keys, then `end` 100 ms after the last of them.
void Chat(SysopVisit& d, const std::string& caller, const std::string& sysop,
          KeyEvent end = KeyEvent::Function(8), const std::vector<Key>& later = {}) {
  d.keys.Press(KeyEvent::Function(7));
  d.links.CallerTypes(caller);
  long last = 500;
  d.keys.Type(sysop, d.At(last));
  for (const Key& k : later) {
    last = k.at;
    d.keys.Press(k.key, d.At(last));
  }
  d.keys.Press(end, d.At(last + 100));
  CheckPoint(d.visit);
}

TEST(Chat, EachCharacterInItsSidesColourAndOnlyTheSysopEndsIt) {
  for (KeyEvent end : {KeyEvent::Function(8), KeyEvent::Char(27)}) {
    SysopVisit d;
    Chat(d, "hi\x1b", "ok", end);
    EXPECT_EQ(d.links.Sent(), Deduped(kOpening + Caller("hi\x1b") + Sysop("ok") + Closing()));
    EXPECT_EQ(d.ScreenRow(3), "Sysop CHAT active...");
    EXPECT_EQ(d.ScreenRow(4), "Sysop, press F8 to exit.");
    EXPECT_EQ(d.Cells(6, 1, 2), "hi");
    EXPECT_EQ(d.Cells(6, 4, 2), "ok");
    const ConsoleModel& m = d.console.model();
    EXPECT_EQ(m.At(6, 1).fg, 12);
    EXPECT_EQ(m.At(6, 3).fg, 12);  // the caller's ESC is shown as its glyph
    EXPECT_EQ(m.At(6, 4).fg, 9);
    EXPECT_EQ(m.At(6, 5).fg, 9);
    EXPECT_EQ(d.ScreenRow(7), "Sysop CHAT Deactivated.  Press <ENTER> to continue...");
    EXPECT_EQ(d.ScreenRow(8), "Ann Caller, press [R] to redraw the screen...");
  }
}

TEST(Chat, EnterFromEitherSideEndsTheLineWithCrLf) {
  SysopVisit d;
  Chat(d, "a\r", "b\r");
  EXPECT_EQ(d.links.Sent(),
            Deduped(kOpening + Caller("a\r") + "\n" + Sysop("b\r") + "\n" + Closing()));
  EXPECT_EQ(d.ScreenRow(6), "a");
  EXPECT_EQ(d.ScreenRow(7), "b");
}

TEST(Chat, WordWrapAtColumn72) {
  struct Case {
    std::string words;  // ends with a blank; the run follows at the next column
    std::string run;
    std::string row1, row2;  // the two chat rows afterwards
    std::string wrap;        // what the caller gets when the line passes column 72
  };
  const std::string a60(60, 'a'), a59(59, 'a'), a50(50, 'a');
  const std::string e = "\b \b";
  const Case cases[] = {
      // A run of 11 at column 72 moves whole to the next line.
      {a60 + " ", "bcdefghijklm", a60, "bcdefghijklm",
       "l" + e + e + e + e + e + e + e + e + e + e + e + "\r\nbcdefghijkl"},
      // A run of 12 at column 72 is split where it stands.
      {a59 + " ", "bcdefghijklmno", a59 + " bcdefghijklm", "no", "m\r\n"},
      // A long run too.
      {a50 + " ", std::string(30, 'z'), a50 + " " + std::string(21, 'z'), std::string(9, 'z'),
       "z\r\n"},
  };
  for (const Case& c : cases) {
    SysopVisit d;
    Chat(d, c.words + c.run, "");
    SCOPED_TRACE(c.run);
    EXPECT_EQ(d.ScreenRow(6), c.row1);
    EXPECT_EQ(d.ScreenRow(7), c.row2);
    EXPECT_NE(d.links.Sent().find(c.wrap), std::string::npos);
    EXPECT_EQ(d.links.Sent().size(),
              Deduped(kOpening + Caller(c.words + c.run) + Closing()).size() + c.wrap.size() - 1);
  }
}

TEST(Chat, BackspaceAfterABlankErasesItAndLeavesNoWord) {
  SysopVisit d;
  // Were "xxxxx" still the word, the wrap would carry it along with the six y's.
  Chat(d, std::string(60, 'a') + " xxxxx \byyyyyy", "");
  EXPECT_EQ(d.ScreenRow(6), std::string(60, 'a') + " xxxxx");
  EXPECT_EQ(d.ScreenRow(7), "yyyyyy");
  EXPECT_NE(d.links.Sent().find("xxxxx \b \by"), std::string::npos);
}

TEST(Chat, BackspaceAndDelEraseOnBothSides) {
  for (const char erase : {'\b', '\x7f'}) {
    SysopVisit d;
    Chat(d, std::string("xy") + erase, std::string("ab") + erase + "c");
    EXPECT_EQ(d.links.Sent(),
              Deduped(kOpening + Caller("xy") + "\b \b" + Sysop("ab") + "\b \b" + Sysop("c") +
                      Closing()));
    EXPECT_EQ(d.ScreenRow(6), "xac");
  }
}

// Form feed, vertical tab, tab, bell and the cursor codes from the caller neither clear nor move
// the sysop's screen: they are shown as their glyphs, and still go back to the caller.
TEST(Chat, CallersControlCodesAreShownAsGlyphs) {
  SysopVisit d;
  const std::string codes = "\f\v\t\a\x1c\x1d\x1e\x1f\n";
  Chat(d, "a" + codes + "b", "");
  EXPECT_EQ(d.links.Sent(), Deduped(kOpening + Caller("a" + codes + "b") + Closing()));
  EXPECT_EQ(d.ScreenRow(3), "Sysop CHAT active...");
  EXPECT_EQ(d.Cells(6, 1, static_cast<int>(codes.size()) + 2), "a" + codes + "b");
  EXPECT_EQ(d.console.model().At(6, 2).fg, 12);
  EXPECT_EQ(d.console.model().Bells(), 0);
}

// A caller who floods the line does not keep the sysop's F8 from being read.
TEST(Chat, SysopEndsTheChatWhileTheCallerFloods) {
  SysopVisit d;
  d.keys.Press(KeyEvent::Function(7));
  d.links.CallerTypes(std::string(5000, 'x'));
  d.keys.Press(KeyEvent::Function(8));
  CheckPoint(d.visit);
  EXPECT_GT(d.visit.line->Waiting(), 4990);
  EXPECT_NE(d.links.Sent().find(Closing()), std::string::npos);
}

// A driver that cannot announce modem-line changes is read again every second: a carrier that
// drops while the sysop chats with a caller who types nothing ends the visit within that second.
TEST(Chat, ACarrierDroppedUnannouncedEndsTheChatWithinASecond) {
  SysopVisit d;
  d.links.period_ms = 1000;
  const long start = d.clock.Ms();
  d.keys.Press(KeyEvent::Function(7));
  d.links.SetAt(kStatus, 48, start + 5'500);
  d.keys.Press(KeyEvent::Function(8), start + 600'000);
  std::optional<int> status;
  try {
    CheckPoint(d.visit);
  } catch (const VisitEnded& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_NE(RowWith(d, "Carrier Dropped"), 0);
  EXPECT_GE(d.clock.Ms() - start, 5'500);
  EXPECT_LE(d.clock.Ms() - start, 6'500);
}

TEST(Chat, ExtendedKeyIsWrittenAndSentAsItsTwoBytes) {
  SysopVisit d;
  Chat(d, "", "", KeyEvent::Function(8), {{600, KeyEvent::Function(1)}});
  const std::string f1{'\0', ';'};
  EXPECT_EQ(d.links.Sent(), kOpening + Sgr(9) + f1 + Closing());
  EXPECT_EQ(d.console.model().At(6, 1).ch, 0);
  EXPECT_EQ(d.console.model().At(6, 2).ch, ';');
}

TEST(Chat, TenMinutesLeaveTheMinutesLeftAsTheyWere) {
  SysopVisit d;
  const float left = d.visit.call.CallDeadline - d.Now();
  const long start = d.clock.Ms();
  const std::string minutes = MinutesLeftText(d.visit);
  float most = 0;  // the most time left seen during the chat
  d.waiter.on_wait = [&] { most = std::max(most, d.visit.call.CallDeadline - d.Now()); };
  d.visit.in.InputLine = "half an answer";
  // An Up key inside the chat counts only until the chat ends.
  Chat(d, "", "", KeyEvent::Function(8),
       {{60'000, KeyEvent::Extended(72, 128)}, {599'900, KeyEvent::Char('x')}});
  EXPECT_GT(most, left + 200);  // the Up key was served inside the chat
  EXPECT_EQ(d.visit.call.CallDeadline - d.Now(), left);
  EXPECT_EQ(MinutesLeftText(d.visit), minutes);
  EXPECT_EQ(d.visit.in.InputDeadline, d.Now() + 240);
  EXPECT_EQ(d.visit.in.InputLine, "");
  EXPECT_GE(d.clock.Ms() - start, 600'000);
  EXPECT_LT(d.waiter.waits, 600'000 / 50 + 100);  // rested between passes, never spun
}

TEST(Chat, PendingTextIsWrittenAfterTheChat) {
  SysopVisit d;
  d.visit.out.Line = {{}, "Your first number-->", true};
  Chat(d, "", "");
  EXPECT_EQ(d.links.Sent(), Deduped(kOpening + Closing("Your first number-->")));
  const int row = d.RowStarting("Your first number-->");
  ASSERT_GT(row, 0);
  EXPECT_EQ(d.console.model().At(row, 1).fg, 10);
  EXPECT_EQ(d.visit.out.Line.Text, "");
}

}  // namespace
}  // namespace tc::test
