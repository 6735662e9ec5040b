// The win: it is recorded in the log and the game file before anything is shown, the caller is
// told and paused, and only then are the two winner bulletins written. On a board with several
// lines the win is checked against the file under the game file's lock: when another node
// opened the combination first the caller is refused, and a combination the sysop has replaced
// meanwhile opens nothing.
#include "game/win.h"

#include <vector>

#include "door/event_wait.h"
#include "door/exits.h"
#include "door/output.h"
#include "game/activity_log.h"
#include "game/admission.h"
#include "game/game_screen.h"
#include "game/game_state.h"
#include "game/line_art.h"
#include "game/turn.h"
#include "platform/files/files.h"

namespace tc {
namespace {

std::string Esc(const std::string& code) { return "\x1b[" + code; }
std::string Blanks(int count) { return std::string(count, ' '); }

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

const char* kAnnounce = "We are pleased to announce the current winner of Tumblecrest!";
const char* kInvite = "Give TUMBLECREST a try and get your name in lights!";

}  // namespace

std::string AnsiBulletinText(const std::string& name, const std::string& prize) {
  const std::string left = Codes(176) + " " + Codes(177) + " " + Codes(178) + " " + Codes(219);
  const std::string right = Codes(219) + " " + Codes(178) + " " + Codes(177) + " " + Codes(176);
  return JoinLines({
      Esc("40m") + Esc("2J") + Esc("1C") + Esc("0;1;34m") + Codes(176, 78),
      Esc("2H") + " " + Codes(176) + Rule(219, 223, 74, 219) + Codes(176),
      Esc("3H") + " " + Codes(176) + Codes(219) + Esc("16C") + Blanks(6) + left + Esc("44m") +
          Esc("5;33m") + "CONGRATULATIONS!" + Esc("40m") + Esc("s") + Esc("u") + Esc("44m") +
          Esc("0;1;34m") + right + Esc("22C") + Codes(219) + Codes(176),
      Esc("4H") + " " + Codes(176) + Rule(219, 220, 74, 219) + Codes(176),
      Esc("5H") + " " + Codes(176, 78),
      Esc("6H") + Esc("33m") + " Tumblecrest v3.0 " + Esc("44C") + "We have a winner!" + Esc("7H") +
          Esc("s"),
      Esc("u") + Esc("34m") + " " + Codes(176, 78),
      Esc("8H"),
      Esc("9H"),
      Esc("9C") + Esc("32m") + kAnnounce,
      Esc("10H") + Blanks(4),
      Esc("11H") + Esc("9C") + Esc("33m") + "The WINNER was: " + name,
      Esc("12H"),
      Esc("13H") + Esc("9C") + "The PRIZE was: " + prize,
      Esc("14H"),
      Esc("15H"),
      Esc("16H") + Esc("34m") + " " + Codes(176, 5) + Esc("s"),
      Esc("u") + Codes(176, 73),
      Esc("17H") + " " + Codes(176) + Esc("44m") + Blanks(12) + Esc("33m") + kInvite + Blanks(13) +
          Esc("34;40m") + Codes(176),
      Esc("18H") + " " + Codes(176, 68) + Esc("s"),
      Esc("u") + Codes(176, 10) + Esc("19H") + Esc("0m"),
  });
}

std::string MonoBulletinText(const std::string& name, const std::string& prize) {
  std::vector<std::string> lines = ShadedBanner(Blanks(5) + "CONGRATULATIONS!" + Blanks(4));
  const std::string shades = lines.front();
  lines.insert(lines.end(), {
                                " Tumblecrest v3.0" + Blanks(45) + "We have a winner!",
                                shades,
                                Blanks(3),
                                Blanks(9) + kAnnounce,
                                " ",
                                Blanks(9) + "The WINNER was: " + name,
                                " ",
                                Blanks(9) + "The PRIZE was: " + prize,
                                " ",
                                " ",
                                shades,
                                " " + Codes(176) + Blanks(12) + kInvite + Blanks(13) + Codes(176),
                                shades,
                            });
  return JoinLines(lines);
}

WinRecord RecordWin(Visit& v) {
  // Another node may have changed the file since admission; the win is decided on the file as
  // it stands now, and nobody can change it between this read and the write.
  DoorSleeps sleeps(v);
  const FileLock lock = LockGameFile(sleeps, LockWaitMs(v.settings));
  GameState now = ReadGameState();
  if (LockIsOpen(now)) return WinRecord::kAlreadyWon;
  if (now.Digit1 != v.game.Digit1 || now.Digit2 != v.game.Digit2 || now.Digit3 != v.game.Digit3) {
    return WinRecord::kNewCombination;
  }
  // Only the win's own items change; the rest stays as the file now holds it.
  now.WonFlag = "YES";
  now.WinnerName = v.call.CallerName;
  now.LastPlayer = v.call.CallerName;
  now.WinDate = v.io.clock.Now().date;
  now.TriesLeft = v.game.TriesLeft;
  v.game = now;
  // The log first: what is recorded first survives an end of the visit at any later step.
  LogWin(v);
  WriteGameState(v.game);
  return WinRecord::kRecorded;
}

void HandleWin(Visit& v) {
  const WinRecord record = RecordWin(v);
  // A combination the sysop has replaced meanwhile opens nothing: the turn goes on.
  if (record == WinRecord::kNewCombination) return;
  ClearTurnLines(v);
  if (record == WinRecord::kAlreadyWon) ShowAlreadyWon(v);
  RingBells(v, 5);
  GotoXY(v, 9, kPanelColumn);
  PutColored(v, 15, v.call.CallerName);
  PutColored(v, 10, "....");
  PutText(v, "");
  WriteAt(v, 10, kPanelColumn, 10, "You won the PRIZE!");
  WriteAt(v, 11, kPanelColumn, 10, "Please leave a comment to the");
  WriteAt(v, 12, kPanelColumn, 10, "Sysop so you can claim your");
  WriteAt(v, 13, kPanelColumn, 10, "Prize!!!!!");
  GotoXY(v, 14, kPanelColumn);
  PauseForEnter(v);
  BellsToTheExitRow(v);
  // The bulletins only after the caller has answered the pause.
  WriteAnsiBulletin(v.config.AnsiBulletinPath, v.call.CallerName, v.game.Prize);
  WriteMonoBulletin(v.config.MonoBulletinPath, v.call.CallerName, v.game.Prize);
  ExitToBbs(v);
}

void WriteAnsiBulletin(const std::string& path, const std::string& name, const std::string& prize) {
  ReplaceFile(path, AnsiBulletinText(name, prize), AtLink::kFollow);
}

void WriteMonoBulletin(const std::string& path, const std::string& name, const std::string& prize) {
  ReplaceFile(path, MonoBulletinText(name, prize), AtLink::kFollow);
}

}  // namespace tc
