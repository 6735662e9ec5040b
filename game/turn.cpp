// One turn of three numbers with its click lines and chart, and the tries accounting of a visit.
#include "game/turn.h"

#include "door/exits.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/text_forms.h"
#include "game/game_screen.h"
#include "game/line_art.h"
#include "game/win.h"

namespace tc {
namespace {

float& GuessOf(Visit& v, int k) {
  return k == 1 ? v.turn.Guess1 : k == 2 ? v.turn.Guess2 : v.turn.Guess3;
}

float DigitOf(const Visit& v, int k) {
  return k == 1 ? v.game.Digit1 : k == 2 ? v.game.Digit2 : v.game.Digit3;
}

// Rows of the k-th number: its prompt and click line, and its chart row.
int PromptRow(int k) { return 8 + 2 * k; }
int ChartRow(int k) { return 11 + 2 * k; }

// Asks for the k-th number until its value lies in 1..HighNumber. A number the door would
// round (9999999.4 to 9999999) is not the number typed, so it is no valid number either.
void AskGuess(Visit& v, int k) {
  for (;;) {
    GotoXY(v, PromptRow(k), 23);
    PutColored(v, 11, "Enter digit #" + std::to_string(k) + "---->");
    ReadLine(v);
    const float guess = NumberValue(v.in.InputLine);
    GuessOf(v, k) = guess;
    if (guess >= 1 && guess <= v.game.HighNumber && NumberKeptExactly(v.in.InputLine)) {
      SendBell(v);
      return;
    }
    ShowInvalidNumber(v, k);
  }
}

void WriteClickLine(Visit& v, int k) {
  const float guess = GuessOf(v, k);
  const bool right = guess == DigitOf(v, k);
  WriteAt(v, PromptRow(k), 23, 10,
          "Turning" + NumberText(guess) + (right ? " ....CLICK!" : " .....nothing."));
  if (right) SendBell(v);
}

}  // namespace

int ChartColumn(float g, float s) {
  if (g == s) return 76;
  static constexpr float kLimits[] = {10, 15, 25, 40, 50, 75, 100, 150};
  int column = 75;
  for (float limit : kLimits) {
    if (s - limit < g && g < s + limit) return column;
    --column;
  }
  return 67;
}

void DrawChartMark(Visit& v, int k) {
  const float guess = GuessOf(v, k), secret = DigitOf(v, k);
  const int column = ChartColumn(guess, secret);
  WriteAt(v, ChartRow(k), column, column == 76 ? 10 : 12, Codes(178));
  if (column == 76) RingBells(v, 3);
}

void ShowInvalidNumber(Visit& v, int k) {
  WriteAt(v, 17, kPanelColumn, 14, "Not a valid number!");
  GotoXY(v, 18, kPanelColumn);
  PauseForEnter(v);
  BlankAt(v, 17, kPanelColumn, kPanelWidth);
  BlankAt(v, 18, kPanelColumn, kPanelWidth);
  BlankAt(v, PromptRow(k), 42, k == 1 ? 5 : 4);
}

void PlayTurn(Visit& v) {
  for (int k = 1; k <= 3; ++k) AskGuess(v, k);
  for (int k = 1; k <= 3; ++k) WriteClickLine(v, k);
  for (int k = 1; k <= 3; ++k) BlankAt(v, ChartRow(k), 67, 10);
  for (int k = 1; k <= 3; ++k) DrawChartMark(v, k);
  if (v.turn.Guess1 == v.game.Digit1 && v.turn.Guess2 == v.game.Digit2 &&
      v.turn.Guess3 == v.game.Digit3) {
    // Back from the win only when the sysop set a new combination meanwhile: a losing turn.
    HandleWin(v);
  }
  GotoXY(v, 18, kPanelColumn);
  PauseForEnter(v);
  BlankAt(v, 18, kPanelColumn, kPanelWidth);
  if (v.game.TriesLeft <= 0) ShowTriesUsedUp(v);
  // A count of 9100 or more is an unlimited game: turns leave it alone.
  if (v.game.TriesLeft < 9100) UpdateTriesLeft(v);
}

void SetUpTries(Visit& v) {
  if (v.game.TriesLeft == -1) {
    v.turn.TriesText = "UNL";
    v.game.TriesLeft = 9999;
  }
  // The extra one is what the first drawing of the game screen takes off again.
  if (v.game.TriesLeft > -1) v.game.TriesLeft += 1;
}

void UpdateTriesLeft(Visit& v) {
  BlankAt(v, 11, 13, 4);
  v.game.TriesLeft -= 1;
  if (v.game.TriesLeft == 0) ShowTriesUsedUp(v);
  v.turn.TriesText = NumberText(v.game.TriesLeft);
  WriteAt(v, 11, 13, 6, v.turn.TriesText);
}

void ClearTurnLines(Visit& v) {
  for (int k = 1; k <= 3; ++k) BlankAt(v, PromptRow(k), 23, 28);
}

void ShowTriesUsedUp(Visit& v) {
  ClearTurnLines(v);
  WriteAt(v, 10, 23, 13, "Your number of tryies have");
  WriteAt(v, 11, 23, 13, "been used! See you later...");
  GotoXY(v, 14, 23);
  PauseForEnter(v);
  QuitGame(v);
}

}  // namespace tc
