// The game screen: frame, bands and panels, the selection prompt with its four commands, and
// the two help pages.
#include "game/game_screen.h"

#include "door/exits.h"
#include "door/line_input.h"
#include "door/output.h"
#include "door/status_bar.h"
#include "door/text_forms.h"
#include "game/line_art.h"
#include "game/turn.h"

namespace tc {
namespace {

void DrawFrame(Visit& v) {
  WriteAt(v, 1, 1, 9, Rule(201, 205, 76, 187));
  for (int row = 2; row <= 18; ++row) WriteAt(v, row, 1, 9, Rule(186, ' ', 76, 186));
  WriteAt(v, 19, 1, 9, Rule(200, 205, 76, 188));
  WriteAt(v, 3, 1, 9, Rule(204, 205, 76, 185));
  WriteAt(v, 8, 1, 9, Rule(204, 205, 76, 185));
  for (int column : {19, 57}) {
    WriteAt(v, 8, column, 9, Codes(203));
    for (int row = 9; row <= 18; ++row) WriteAt(v, row, column, 9, Codes(186));
    WriteAt(v, 19, column, 9, Codes(202));
  }
}

void DrawMenuEntry(Visit& v, int row, const char* key, const char* rest) {
  GotoXY(v, row, 3);
  PutColored(v, 15, "[");
  PutColored(v, 10, key);
  PutColored(v, 15, "]");
  PutColored(v, 2, rest);
  PutText(v, "");
}

void DrawTexts(Visit& v) {
  WriteAt(v, 2, 2, 14, v.call.ProgramTitle + "!");
  WriteAt(v, 2, 26, 12, std::string(19, ' '));
  GotoXY(v, 2, 57);
  PutColored(v, 14, "Version ");
  PutColored(v, 6, v.call.ProgramVersion + "  ");
  PutColored(v, 14, "9/03/91");
  PutText(v, "");
  WriteAt(v, 5, 2, 11, "Current Prize is: ");
  WriteAt(v, 6, 2, 11, "Krobe was reset on: ");
  DrawMenuEntry(v, 13, "R", "edraw Screen");
  DrawMenuEntry(v, 14, "P", "ick Numbers");
  DrawMenuEntry(v, 15, "Q", "uit Game");
  DrawMenuEntry(v, 16, "H", "elp");
  WriteAt(v, 12, 66, 9, Rule(218, 196, 10, 191));
  for (int row : {13, 15, 17}) {
    WriteAt(v, row, 66, 9, Rule(179, ' ', 10, 179));
    if (row < 17) WriteAt(v, row + 1, 66, 9, Rule(195, 196, 10, 180));
  }
  WriteAt(v, 18, 66, 9, Rule(192, 196, 10, 217));
  WriteAt(v, 11, 67, 2, "F........N");
  WriteAt(v, 13, 59, 13, "Digit 1");
  WriteAt(v, 15, 59, 13, "Digit 2");
  WriteAt(v, 17, 59, 13, "Digit 3");
  WriteAt(v, 5, 20, 12, v.game.Prize);
  WriteAt(v, 6, 22, 12, v.game.ResetDate);
  WriteAt(v, 10, 3, 6, "Range= 1 to" + NumberText(v.game.HighNumber));
  WriteAt(v, 11, 3, 6, "Tries left=" + v.turn.TriesText);
}

// The whole screen, and the try that every drawing costs.
void DrawAndCount(Visit& v) {
  ClearScreen(v);
  DrawFrame(v);
  DrawTexts(v);
  UpdateTriesLeft(v);
}

void WriteHelpPage(Visit& v, std::initializer_list<const char*> lines, int pause_row) {
  int row = 9;
  for (const char* line : lines) WriteAt(v, row++, kPanelColumn, 10, line);
  GotoXY(v, pause_row, kPanelColumn);
  PauseForEnter(v);
  for (row = 9; row <= pause_row; ++row) BlankAt(v, row, kPanelColumn, kPanelWidth);
}

}  // namespace

void ClearScreen(Visit& v) {
  PutText(v, "\f");
  ShowStatusBar(v);
}

void DrawGameScreen(Visit& v) {
  DrawAndCount(v);
  CommandLoop(v);
}

void CommandLoop(Visit& v) {
  // Every way out of the loop ends the visit; a redraw stays in this loop rather than nesting
  // one more screen in the stack for every "R".
  for (;;) {
    ClearTurnLines(v);
    GotoXY(v, 18, 3);
    PutColored(v, 10, "Selection-->");
    PutColored(v, 14, "");
    ReadLine(v);
    BlankAt(v, 18, 15, 4);
    const std::string answer = UpperCase(v.in.InputLine);
    if (answer == "Q") {
      QuitGame(v);
    } else if (answer == "H") {
      ShowHelp(v);
    } else if (answer == "R") {
      ForgetCallerScreen(v);  // a screen garbled by line noise is sent whole
      DrawAndCount(v);
    } else {
      PlayTurn(v);
    }
  }
}

void ShowHelp(Visit& v) {
  WriteHelpPage(v,
                {"The [P] command lets you pick your", "combination number. The [Q] command",
                 "will quit the game and return you to", "the BBS. The [H] command brings up",
                 "this help screen."},
                14);
  WriteHelpPage(v,
                {"The small bar chart to the right", "is used to show how close to the",
                 "combination you are. The closer to", "the 'N' the nearer you are!",
                 "If the square is green you got a", "digit correct!!"},
                15);
}

void RingBells(Visit& v, int count) {
  for (int i = 0; i < count; ++i) SendBell(v);
}

void BellsToTheExitRow(Visit& v) {
  RingBells(v, 2);
  GotoXY(v, 20, 1);
}

void QuitGame(Visit& v) {
  BellsToTheExitRow(v);
  ExitToBbs(v);
}

}  // namespace tc
