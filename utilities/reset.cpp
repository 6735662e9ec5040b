// RESET: a new combination, prize and tries in a fresh "comb.dat", and on request a new log.
#include <algorithm>
#include <string>

#include "door/text_forms.h"
#include "door/visit.h"
#include "game/activity_log.h"
#include "game/game_state.h"
#include "utilities/utilities.h"
#include "utilities/utility_report.h"

namespace tc {
namespace {

// The largest high number: with it every digit of the combination, which must not pass it,
// keeps all its digits in the game file's number form (up to 7).
constexpr float kLargestHigh = 9999999;

// Asks until `why_not` has no objection to the answer, showing its one-line reason each time:
// a game that no caller can play, or a number the game file would round, is never written.
template <class Check>
float AskNumber(LineConsole& con, const std::string& prompt, Check why_not) {
  for (;;) {
    const Answer answer = ConsoleAsk(con, prompt, AskKind::kNumber);
    std::string reason = why_not(answer.number);
    if (reason.empty() && !answer.kept_exactly) {
      reason = "That number has more digits than the game file keeps (7).";
    }
    if (reason.empty()) return answer.number;
    con.WriteLine(reason);
  }
}

std::string DigitCheck(float digit) {
  if (digit < 1) return "A digit of the combination must be 1 or more.";
  if (digit > kLargestHigh) return "A digit of the combination can be at most 9999999.";
  return "";
}

// Nothing is read from an existing file: the game is new, nobody has won.
GameState AskGame(LineConsole& con) {
  GameState s;
  con.WriteLine("The first digit of the combination.....");
  s.Digit1 = AskNumber(con, "SYSOP enter digit #1--->", DigitCheck);
  con.WriteLine("The second digit of the combination.....");
  s.Digit2 = AskNumber(con, "SYSOP enter digit #2--->", DigitCheck);
  con.WriteLine("The third digit of the combination.....");
  s.Digit3 = AskNumber(con, "SYSOP enter digit #3--->", DigitCheck);
  s.Prize = AskText(con, "SYSOP enter Prize--->");
  s.LastPlayer = AskText(con, "SYSOP enter Dummy Player Name--->");
  // The digits come first, so the high number is the answer that must make room for them.
  const float largest = std::max({s.Digit1, s.Digit2, s.Digit3});
  s.HighNumber = AskNumber(con, "SYSOP enter your 'high' number--->", [&](float high) {
    if (high < 1) return std::string("The high number must be 1 or more.");
    if (high > kLargestHigh) return std::string("The high number can be at most 9999999.");
    if (high < largest) {
      return "The high number must be at least" + NumberText(largest) + ", the largest digit.";
    }
    return std::string();
  });
  s.ResetDate = AskText(con, "SYSOP enter the current date--->");
  con.WriteLine("Input the maximum number of try/turn....enter a -1 if you want");
  s.TriesLeft = AskNumber(con, "unlimited tries--->", [](float tries) {
    return tries >= -1 ? "" : "The tries must be -1 (unlimited) or more.";
  });
  s.WonFlag = s.WinnerName = s.WinDate = " ";
  return s;
}

}  // namespace

int RunReset(LineConsole& con, Clock& clock, const Settings& settings) {
  try {
    con.Clear();
    con.WriteLine("Reset the Combination and Prize!");
    con.WriteLine("");
    const GameState game = AskGame(con);
    con.Write("\n\nCOMB.DAT is now configured......\n\n\n");
    const std::string answer = UpperCase(AskText(con, "Want to make a new KROBE.LOG file?"));
    const bool new_log = answer == "YES" || answer == "Y";
    // Both files are written only now that every answer is in: input that ends early leaves
    // them as they were. Visits on other lines write the game file and the log under the same
    // lock, so none of them can write the old game over the new one or log into the old log.
    PollWaiter waiter;
    FileLock lock = LockGameFile(waiter, LockWaitMs(settings));
    OnFile(kGameFile, [&] { WriteGameState(game); });
    if (new_log) OnFile(kLogFile, [&] { StartNewLog(clock); });
    lock.Release();
    if (new_log) {
      con.WriteLine("");
      con.WriteLine("New KROBE.LOG file was created!");
    } else {
      con.WriteLine("New log file aborted.......");
    }
    con.WriteLine("The combination has been reset and the krobe is ready!");
    return kUtilityDone;
  } catch (const InputEnded&) {
    return ReportInputEnded(con, "RESET", "comb.dat and krobe.log were not written");
  } catch (const PlatformFailure& f) {
    return ReportFailure(con, "RESET", f);
  }
}

}  // namespace tc
