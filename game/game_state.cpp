// Reading and writing "comb.dat", the eleven items of the lock.
#include "game/game_state.h"

#include <algorithm>

#include "door/text_forms.h"
#include "platform/files/files.h"
#include "platform/system/failure.h"

namespace tc {

std::string StoredText(const std::string& text) {
  std::string stored = text;
  // The file form has no escape: a quote would end the item early and shift every later one.
  std::replace(stored.begin(), stored.end(), '"', '\'');
  return stored;
}

std::string GameLockPath(const std::string& path) { return path + ".lock"; }

FileLock LockGameFile(Waiter& waiter, int timeout_ms, const std::string& path) {
  return FileLock(GameLockPath(path), waiter, timeout_ms);
}

bool LockIsOpen(const GameState& state) { return state.WonFlag == "YES"; }

GameState ReadGameState(const std::string& path) {
  InputFile in = InputFile::Open(path);
  // A text whose closing quote is lost runs on over its line end; taken in with that line end
  // as "?", it is written back on one line.
  auto text = [&] { return PrintableText(ReadTextItem(in)); };
  // A number single precision cannot hold would be played, and written back, rounded: the
  // sysop's own numbers would lose and a near one win.
  auto number = [&](int item) {
    const std::string written = ReadNumberItemText(in);
    if (!NumberKeptExactly(written)) {
      throw PlatformFailure(kUnplayableGame, path + ": item " + std::to_string(item) + ", " +
                                                 PrintableText(written.substr(0, 24)) +
                                                 ", is a number the door cannot keep exactly");
    }
    return NumberValue(written);
  };
  GameState s;
  s.Digit1 = number(1);
  s.Digit2 = number(2);
  s.Digit3 = number(3);
  s.Prize = text();
  s.WonFlag = text();
  s.WinnerName = text();
  s.WinDate = text();
  s.LastPlayer = text();
  s.HighNumber = number(9);
  s.ResetDate = text();
  s.TriesLeft = number(11);
  return s;
}

bool Playable(const GameState& s) {
  // Every number of a turn must lie in 1..HighNumber, so a combination outside that range
  // could never be opened and a high number below 1 refuses every answer.
  const auto in_range = [&](float digit) { return digit >= 1 && digit <= s.HighNumber; };
  return s.HighNumber >= 1 && in_range(s.Digit1) && in_range(s.Digit2) && in_range(s.Digit3);
}

std::string GameStateText(const GameState& s) {
  std::string text;
  auto number = [&](float value) { text += WrittenNumber(value) + "\r\n"; };
  auto item = [&](const std::string& value) { text += WrittenText(StoredText(value)) + "\r\n"; };
  number(s.Digit1);
  number(s.Digit2);
  number(s.Digit3);
  item(s.Prize);
  item(s.WonFlag);
  item(s.WinnerName);
  item(s.WinDate);
  item(s.LastPlayer);
  number(s.HighNumber);
  item(s.ResetDate);
  number(s.TriesLeft);
  return text;
}

void WriteGameState(const GameState& state, const std::string& path) {
  ReplaceFile(path, GameStateText(state));
}

}  // namespace tc
