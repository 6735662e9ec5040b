// The win: it is recorded in the log and the game file before anything is shown, the caller is
// told and paused, and only then are the two winner bulletins written.
#include "game/win.h"

#include <vector>

#include "platform/files.h"

namespace tc {
namespace {

std::string Esc(const std::string& code) { return "\x1b[" + code; }
std::string Codes(unsigned char code, int count = 1) {
  return std::string(count, static_cast<char>(code));
}
std::string Blanks(int count) { return std::string(count, ' '); }

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The ornament either side of "CONGRATULATIONS!" and of the log's title.
const std::string kLeftShades = Codes(176) + " " + Codes(177) + " " + Codes(178) + " " + Codes(219);
const std::string kRightShades = Codes(219) + " " + Codes(178) + " " + Codes(177) + " " + Codes(176);

const char* kAnnounce = "We are pleased to announce the current winner of Tumblecrest!";
const char* kInvite = "Give TUMBLECREST a try and get your name in lights!";

}  // namespace

std::string AnsiBulletinText(const std::string& name, const std::string& prize) {
  const std::string top = Codes(176) + Codes(219) + Codes(223, 74) + Codes(219) + Codes(176);
  const std::string bottom = Codes(176) + Codes(219) + Codes(220, 74) + Codes(219) + Codes(176);
  return JoinLines({
      Esc("40m") + Esc("2J") + Esc("1C") + Esc("0;1;34m") + Codes(176, 78),
      Esc("2H") + " " + top,
      Esc("3H") + " " + Codes(176) + Codes(219) + Esc("16C") + Blanks(6) + kLeftShades +
          Esc("44m") + Esc("5;33m") + "CONGRATULATIONS!" + Esc("40m") + Esc("s") + Esc("u") +
          Esc("44m") + Esc("0;1;34m") + kRightShades + Esc("22C") + Codes(219) + Codes(176),
      Esc("4H") + " " + bottom,
      Esc("5H") + " " + Codes(176, 78),
      Esc("6H") + Esc("33m") + " Tumblecrest v3.0 " + Esc("44C") + "We have a winner!" +
          Esc("7H") + Esc("s"),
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
      Esc("17H") + " " + Codes(176) + Esc("44m") + Blanks(12) + Esc("33m") + kInvite +
          Blanks(13) + Esc("34;40m") + Codes(176),
      Esc("18H") + " " + Codes(176, 68) + Esc("s"),
      Esc("u") + Codes(176, 10) + Esc("19H") + Esc("0m"),
  });
}

std::string MonoBulletinText(const std::string& name, const std::string& prize) {
  const std::string frame = " " + Codes(176, 78);
  return JoinLines({
      frame,
      " " + Codes(176) + Codes(219) + Codes(223, 74) + Codes(219) + Codes(176),
      " " + Codes(176) + Codes(219) + Blanks(16) + kLeftShades + Blanks(5) + "CONGRATULATIONS!" +
          Blanks(4) + kRightShades + Blanks(19) + Codes(219) + Codes(176),
      " " + Codes(176) + Codes(219) + Codes(220, 74) + Codes(219) + Codes(176),
      frame,
      " Tumblecrest v3.0" + Blanks(45) + "We have a winner!",
      frame,
      Blanks(3),
      Blanks(9) + kAnnounce,
      " ",
      Blanks(9) + "The WINNER was: " + name,
      " ",
      Blanks(9) + "The PRIZE was: " + prize,
      " ",
      " ",
      frame,
      " " + Codes(176) + Blanks(12) + kInvite + Blanks(13) + Codes(176),
      frame,
  });
}

void WriteAnsiBulletin(const std::string& path, const std::string& name,
                       const std::string& prize) {
  ReplaceFile(path, AnsiBulletinText(name, prize));
}

void WriteMonoBulletin(const std::string& path, const std::string& name,
                       const std::string& prize) {
  ReplaceFile(path, MonoBulletinText(name, prize));
}

}  // namespace tc
