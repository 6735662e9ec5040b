// The way in: the intro with its colour notice and way out, the title box, and admission, which
// refuses a caller when the lock is open or the caller played last.
#include "game/admission.h"

#include "door/event_wait.h"
#include "door/exits.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/text_forms.h"
#include "game/activity_log.h"
#include "game/game_screen.h"
#include "game/game_state.h"
#include "game/line_art.h"
#include "game/turn.h"
#include "platform/system/failure.h"

namespace tc {
namespace {

void ColorLine(Visit& v, const std::string& text) {
  PutColored(v, 15, text);
  PutText(v, "");
}

void FiveBlankLines(Visit& v) { BlankLines(v, 5); }

void PauseAt(Visit& v, int row, int col) {
  GotoXY(v, row, col);
  PauseForEnter(v);
}

}  // namespace

void ShowIntro(Visit& v) {
  ClearScreen(v);
  FiveBlankLines(v);
  ColorLine(v, "To play the Tumblecrest you must have COLOR turned on in");
  ColorLine(v, "WILDCAT..........");
  FiveBlankLines(v);
  PutText(v, "");
  PutText(v, "");
  ColorLine(v, "Enter a [C] to continue or [Q] to quit back to the BBS.");
  PutColored(v, 15, "Selection----->");
  ReadLine(v);
  if (UpperCase(v.in.InputLine) == "Q") ExitToBbs(v);
  ShowTitle(v);
}

void ShowTitle(Visit& v) {
  ClearScreen(v);
  SendBell(v);
  WriteAt(v, 5, 10, 9, Rule(201, 205, 58, 187));
  for (int row = 6; row <= 19; ++row) {
    WriteAt(v, row, 10, 9, Rule(186, ' ', 58, 186));
  }
  WriteAt(v, 20, 10, 9, Rule(200, 205, 58, 188));
  WriteAt(v, 9, 11, 12, Codes(196, 58));
  WriteAt(v, 7, 26, 14, "The Tumblecrest! Version 3.0");
  PauseAt(v, 22, 30);
  ClearScreen(v);
  AdmitCaller(v);
}

void AdmitCaller(Visit& v) {
  const Admission admission = RecordAdmission(v);
  if (admission == Admission::kLockOpen) ShowAlreadyWon(v);
  if (admission == Admission::kSamePlayer) ShowSamePlayer(v);
  SetUpTries(v);
  DrawGameScreen(v);
}

Admission RecordAdmission(Visit& v) {
  // From the read to the write no other node may change the file, or one of the two changes
  // would be lost. The refusal panels wait for the caller, so they come after the lock is gone.
  DoorSleeps sleeps(v);
  const FileLock lock = LockGameFile(sleeps, LockWaitMs(v.settings));
  v.game = ReadGameState();
  if (LockIsOpen(v.game)) return Admission::kLockOpen;
  // No answer could pass the number prompts: the caller would sit there until the time ran out.
  if (!Playable(v.game)) {
    throw PlatformFailure(kUnplayableGame, std::string(kGameFile) + ": values no caller can play");
  }
  // The file holds the name as stored, double quotes turned into single ones.
  if (v.game.LastPlayer == StoredText(v.call.CallerName)) return Admission::kSamePlayer;
  // Logged and recorded before the game screen, so a visit that ends early has still played.
  LogAttempt(v);
  v.game.LastPlayer = v.call.CallerName;
  WriteGameState(v.game);
  return Admission::kAdmitted;
}

void ShowAlreadyWon(Visit& v) {
  WriteAt(v, 9, kPanelColumn, 12, "Sorry, somebody has already won the");
  WriteAt(v, 10, kPanelColumn, 12, "prize. You'll have to wait until");
  WriteAt(v, 11, kPanelColumn, 12, "the SYSOP resets the combination!");
  WriteAt(v, 12, kPanelColumn, 12, "Please leave him a comment....");
  PauseAt(v, 14, kPanelColumn);
  for (int row = 9; row <= 14; ++row) BlankAt(v, row, kPanelColumn, kPanelWidth);
  v.game = ReadGameState();
  WriteAt(v, 9, kPanelColumn, 14, "Winner was:");
  WriteAt(v, 10, kPanelColumn, 10, v.game.WinnerName);
  WriteAt(v, 11, kPanelColumn, 14, "The date of winning was:");
  WriteAt(v, 12, kPanelColumn, 10, v.game.WinDate);
  PauseAt(v, 14, kPanelColumn);
  QuitGame(v);
}

void ShowSamePlayer(Visit& v) {
  GotoXY(v, 9, kPanelColumn);
  PutColored(v, 12, "Sorry, ");
  PutColored(v, 9, v.call.CallerName);
  PutText(v, "");
  WriteAt(v, 10, kPanelColumn, 12, "you'll have to wait until some-");
  WriteAt(v, 11, kPanelColumn, 12, "body else plays before you can");
  WriteAt(v, 12, kPanelColumn, 12, "try the krobe again!");
  PauseAt(v, 14, kPanelColumn);
  QuitGame(v);
}

}  // namespace tc
