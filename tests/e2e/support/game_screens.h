// The game's fixed screens as either end of a visit should show them: the title box and the
// game screen with its frame, bands, panels, menu and chart box. The same checks serve the
// sysop's console and the caller's screen.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/support/door_files.h"
#include "e2e/support/door_test.h"

namespace tc::e2e {

inline constexpr const char* kIntroPrompt = "Selection----->";
inline constexpr const char* kGamePrompt = "Selection-->";
inline constexpr const char* kPause = "Press [ENTER] to continue...";
inline constexpr const char* kTitleText = "The Tumblecrest! Version 3.0";

// The selection prompt drawn with the cursor after it, waiting for the answer.
inline bool AtSelectionPrompt(const Screen& s) {
  return s.Text(18, 3, 12) == kGamePrompt && s.Cursor() == std::pair(18, 15);
}

// Collects every mismatch of one screen, so a failure lists them all under one picture.
class ScreenCheck {
 public:
  explicit ScreenCheck(const Screen& s) : s_(s) {}

  ScreenCheck& Text(int row, int col, const std::string& want) {
    std::string got = s_.Text(row, col, static_cast<int>(want.size()));
    if (got != want) Miss(row, col) << "\"" << U(got) << "\", expected \"" << U(want) << "\"\n";
    return *this;
  }
  ScreenCheck& Code(int row, int col, int want) {
    int got = s_.At(row, col).code;
    if (got != want) Miss(row, col) << "code " << got << ", expected " << want << "\n";
    return *this;
  }
  // A blank's foreground does not show: blanks are passed over.
  ScreenCheck& Fg(int row, int col, int n, int fg) {
    for (int c = col; c < col + n; ++c)
      if (s_.At(row, c).code != ' ' && s_.At(row, c).fg != fg) {
        Miss(row, c) << "colour " << s_.At(row, c).fg << ", expected " << fg << "\n";
        break;
      }
    return *this;
  }
  ScreenCheck& Colors(int row, int col, int n, int fg, int bg) {
    for (int c = col; c < col + n; ++c) {
      Cell cell = s_.At(row, c);
      if ((cell.code != ' ' && cell.fg != fg) || cell.bg != bg) {
        Miss(row, c) << "colour " << cell.fg << " on " << cell.bg << ", expected " << fg << " on "
                     << bg << "\n";
        break;
      }
    }
    return *this;
  }
  // Text at (row, col) in colour fg.
  ScreenCheck& Write(int row, int col, const std::string& want, int fg) {
    return Text(row, col, want).Fg(row, col, static_cast<int>(want.size()), fg);
  }

  operator ::testing::AssertionResult() const {
    if (misses_.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << misses_.str() << s_.Dump();
  }

 private:
  std::ostream& Miss(int row, int col) {
    misses_ << "at " << row << "," << col << ": ";
    return misses_;
  }
  const Screen& s_;
  std::ostringstream misses_;
};

// The pause prompt at (row, col): "Press [" and "] to continue..." in white, ENTER in light green.
inline ScreenCheck& PauseAt(ScreenCheck& check, int row, int col) {
  return check.Write(row, col, "Press [", 15)
      .Write(row, col + 7, "ENTER", 10)
      .Write(row, col + 12, "] to continue...", 15);
}

// The title box: double lines from (5, 10) to (20, 69), a single rule across row 9, the title
// at (7, 26), and the pause at (22, 30).
inline ::testing::AssertionResult TitleScreen(const Screen& s) {
  ScreenCheck check(s);
  check.Write(5, 10, Rep(201, 1) + Rep(205, 58) + Rep(187, 1), 9)
      .Write(20, 10, Rep(200, 1) + Rep(205, 58) + Rep(188, 1), 9);
  for (int row = 6; row <= 19; ++row) check.Code(row, 10, 186).Code(row, 69, 186);
  check.Write(9, 11, Rep(196, 58), 12)
      .Write(7, 26, kTitleText, 14)
      .Text(8, 11, std::string(58, ' '))
      .Text(19, 11, std::string(58, ' '));
  PauseAt(check, 22, 30);
  return check;
}

// The game screen for the prize and reset date of `comb`, with `tries` drawn at (11, 13)
// (" 3", " 9999") and the prompt at (18, 3).
inline ::testing::AssertionResult GameScreen(const Screen& s, const CombDat& comb,
                                             const std::string& tries) {
  auto line = [](int left, int fill, int right, int count = 76) {
    return Rep(left, 1) + Rep(fill, count) + Rep(right, 1);
  };
  auto with = [](std::string row, int col, int code) {
    row[col - 1] = static_cast<char>(code);
    return row;
  };
  ScreenCheck check(s);
  // The frame, its two bands and the dividers at columns 19 and 57.
  check.Write(1, 1, line(201, 205, 187), 9)
      .Write(3, 1, line(204, 205, 185), 9)
      .Write(8, 1, with(with(line(204, 205, 185), 19, 203), 57, 203), 9)
      .Write(19, 1, with(with(line(200, 205, 188), 19, 202), 57, 202), 9);
  for (int row : {2, 4, 5, 6, 7}) check.Code(row, 1, 186).Code(row, 78, 186);
  for (int row = 9; row <= 18; ++row)
    for (int col : {1, 19, 57, 78}) check.Code(row, col, 186).Fg(row, col, 1, 9);

  // Title and information bands.
  check.Write(2, 2, "The Tumblecrest!", 14)
      .Write(2, 57, "Version ", 14)
      .Write(2, 65, "3.00  ", 6)
      .Write(2, 71, "9/03/91", 14)
      .Write(5, 2, "Current Prize is: ", 11)
      .Write(5, 20, comb.prize, 12)
      .Write(6, 2, "Krobe was reset on: ", 11)
      .Write(6, 22, comb.reset_date, 12);

  // Left panel: range, tries, menu, prompt.
  check.Write(10, 3, "Range= 1 to " + comb.high, 6)
      .Text(11, 3, "Tries left")
      .Text(11, 13, tries + " ")
      .Fg(11, 13, static_cast<int>(tries.size()), 6);
  const char* menu[] = {"edraw Screen", "ick Numbers", "uit Game", "elp"};
  const char* letters = "RPQH";
  for (int i = 0; i < 4; ++i)
    check.Write(13 + i, 3, "[", 15)
        .Write(13 + i, 4, std::string(1, letters[i]), 10)
        .Write(13 + i, 5, "]", 15)
        .Write(13 + i, 6, menu[i], 2);
  check.Write(18, 3, kGamePrompt, 10);

  // Right panel: labels and the chart box with its cells empty.
  check.Write(11, 67, "F........N", 2);
  for (int k = 1; k <= 3; ++k) check.Write(11 + 2 * k, 59, "Digit " + std::to_string(k), 13);
  check.Write(12, 66, line(218, 196, 191, 10), 9)
      .Write(13, 66, line(179, ' ', 179, 10), 9)
      .Write(14, 66, line(195, 196, 180, 10), 9)
      .Write(15, 66, line(179, ' ', 179, 10), 9)
      .Write(16, 66, line(195, 196, 180, 10), 9)
      .Write(17, 66, line(179, ' ', 179, 10), 9)
      .Write(18, 66, line(192, 196, 217, 10), 9);
  return check;
}

// The sysop's status bar on rows 24 and 25, blue on light grey over all 80 columns.
inline ::testing::AssertionResult StatusBar(const Screen& s, const std::string& name,
                                            const std::string& link, const std::string& minutes) {
  ScreenCheck check(s);
  check.Text(24, 2, name)
      .Text(24, 29, "The Tumblecrest 3.00")
      .Text(24, 60, "(" + link + ")")
      .Text(24, 76, (minutes + "     ").substr(0, 5))
      .Text(25, 2, "[Alt-D]=Drop to DOS")
      .Text(25, 24, "[F10]=Return to WILDCAT")
      .Text(25, 49, "[F7]=Chat On")
      .Colors(24, 1, 80, 1, 7)
      .Colors(25, 1, 80, 1, 7);
  return check;
}

// The goodbye line of a normal end: white, light blue, light red, yellow, white pieces.
inline std::string GoodbyeText() {
  return Rep(174, 1) + " Closing Door and Returning you to Wildcat!.... Rurari " + Rep(175, 1);
}
inline ::testing::AssertionResult GoodbyeLine(const Screen& s) {
  auto row = s.Find(GoodbyeText());
  if (!row) return ::testing::AssertionFailure() << "no goodbye line\n" << s.Dump();
  int col = static_cast<int>(s.Row(*row).find(GoodbyeText())) + 1;
  ScreenCheck check(s);
  check.Fg(*row, col, 2, 15)
      .Fg(*row, col + 2, 34, 9)
      .Fg(*row, col + 36, 13, 12)
      .Fg(*row, col + 49, 6, 14)
      .Fg(*row, col + 55, 2, 15);
  return check;
}

}  // namespace tc::e2e
