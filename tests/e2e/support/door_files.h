// The files of a door directory as the sysop and the BBS leave them (configuration, game state,
// drop file), and the files the door is expected to write (log entries, winner bulletins), built
// byte for byte from their published forms.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_files.h"

namespace tc::e2e {

inline constexpr const char* kCrLf = "\r\n";

using test::Rep;
inline std::string Esc(const std::string& tail) { return "\x1b" + tail; }

// Lines each ended by CR LF.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& line : lines) s += line + kCrLf;
  return s;
}

struct KrobeCfg {
  std::string bbs_name = "Rurari BBS";
  std::string sysop_first = "Sam";
  std::string sysop_last = "Sysop";
  std::string drop_file = "DOOR.SYS";
  std::string locked_rate = "NO";
  std::string host_version = "3";
  std::string ansi_bulletin = "winner.ans";
  std::string mono_bulletin = "winner.asc";

  std::vector<std::string> Lines() const {
    return {bbs_name,    sysop_first,  sysop_last,    drop_file,
            locked_rate, host_version, ansi_bulletin, mono_bulletin};
  }
  std::string Text() const { return CrLfLines(Lines()); }
};

// The game state file; numbers are kept as the text the file holds.
struct CombDat {
  std::string digit1 = "12", digit2 = "34", digit3 = "56";
  std::string prize = "A free month of access";
  std::string won_flag = " ", winner = " ", win_date = " ";
  std::string last_player = "Nobody Yet";
  std::string high = "100";
  std::string reset_date = "12-01-2026";
  std::string tries = "10";

  std::string Text() const {
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    return CrLfLines({digit1, digit2, digit3, q(prize), q(won_flag), q(winner), q(win_date),
                      q(last_player), high, q(reset_date), tries});
  }
};

// A DOOR.SYS as a Linux host writes it (LF line ends): the sample file with the lines the door
// uses replaced.
struct DoorSys {
  std::string port = "COM1:";
  std::string rate = "2400";
  std::string data_bits = "8";
  std::string caller = "Joe Caller";
  std::string minutes = "45";

  std::string Text() const {
    std::ifstream in(std::string(TC_SAMPLES_DIR) + "/DOOR.SYS", std::ios::binary);
    if (!in) throw std::runtime_error("sample DOOR.SYS missing");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.at(0) = port;
    lines.at(1) = rate;
    lines.at(2) = data_bits;
    lines.at(9) = caller;
    lines.at(18) = minutes;
    std::string s;
    for (const auto& line : lines) s += line + "\n";
    return s;
  }
};

// A CALLINFO.BBS as a Linux host writes it (LF line ends): the sample with the lines the door
// uses replaced.
struct CallInfo {
  std::string caller = "Joe Caller";
  std::string rate_code = "0";  // 0 2400, 1 300, 2 1200, 3 9600, 4 19200
  std::string minutes = "45";
  std::string data_bits = "8";
  std::string local = "REMOTE";
  std::string port = "COM1";

  std::string Text() const {
    std::ifstream in(std::string(TC_SAMPLES_DIR) + "/CALLINFO.BBS", std::ios::binary);
    if (!in) throw std::runtime_error("sample CALLINFO.BBS missing");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    lines.at(0) = caller;
    lines.at(1) = rate_code;
    lines.at(4) = minutes;
    lines.at(26) = data_bits;
    lines.at(27) = local;
    lines.at(28) = port;
    std::string s;
    for (const auto& line : lines) s += line + "\n";
    return s;
  }
};

// Activity log entries at a given date ("mm-dd-yyyy") and time ("hh:mm:ss").
inline std::string LogTry(const std::string& name, const std::string& date,
                          const std::string& time) {
  return CrLfLines({"   ", " " + name + " tried the krobe on " + date + " at " + time});
}
inline std::string LogWin(const std::string& name, const std::string& prize,
                          const std::string& date, const std::string& time) {
  return CrLfLines({"   ", " " + name + " CRACKED the krobe on " + date + " at " + time + "!!",
                    " " + name + " won " + prize + "!!!!"});
}

inline std::string AnsiBulletin(const std::string& name, const std::string& prize) {
  return CrLfLines({
      Esc("[40m") + Esc("[2J") + Esc("[1C") + Esc("[0;1;34m") + Rep(176, 78),
      Esc("[2H") + " " + Rep(176, 1) + Rep(219, 1) + Rep(223, 74) + Rep(219, 1) + Rep(176, 1),
      Esc("[3H") + " " + Rep(176, 1) + Rep(219, 1) + Esc("[16C") + Rep(' ', 6) + Rep(176, 1) + " " +
          Rep(177, 1) + " " + Rep(178, 1) + " " + Rep(219, 1) + Esc("[44m") + Esc("[5;33m") +
          "CONGRATULATIONS!" + Esc("[40m") + Esc("[s") + Esc("[u") + Esc("[44m") + Esc("[0;1;34m") +
          Rep(219, 1) + " " + Rep(178, 1) + " " + Rep(177, 1) + " " + Rep(176, 1) + Esc("[22C") +
          Rep(219, 1) + Rep(176, 1),
      Esc("[4H") + " " + Rep(176, 1) + Rep(219, 1) + Rep(220, 74) + Rep(219, 1) + Rep(176, 1),
      Esc("[5H") + " " + Rep(176, 78),
      Esc("[6H") + Esc("[33m") + " " + "Tumblecrest v3.0" + " " + Esc("[44C") +
          "We have a winner!" + Esc("[7H") + Esc("[s"),
      Esc("[u") + Esc("[34m") + " " + Rep(176, 78),
      Esc("[8H"),
      Esc("[9H"),
      Esc("[9C") + Esc("[32m") + "We are pleased to announce the current winner of Tumblecrest!",
      Esc("[10H") + Rep(' ', 4),
      Esc("[11H") + Esc("[9C") + Esc("[33m") + "The WINNER was: " + name,
      Esc("[12H"),
      Esc("[13H") + Esc("[9C") + "The PRIZE was: " + prize,
      Esc("[14H"),
      Esc("[15H"),
      Esc("[16H") + Esc("[34m") + " " + Rep(176, 5) + Esc("[s"),
      Esc("[u") + Rep(176, 73),
      Esc("[17H") + " " + Rep(176, 1) + Esc("[44m") + Rep(' ', 12) + Esc("[33m") +
          "Give TUMBLECREST a try and get your name in lights!" + Rep(' ', 13) + Esc("[34;40m") +
          Rep(176, 1),
      Esc("[18H") + " " + Rep(176, 68) + Esc("[s"),
      Esc("[u") + Rep(176, 10) + Esc("[19H") + Esc("[0m"),
  });
}

inline std::string MonoBulletin(const std::string& name, const std::string& prize) {
  return CrLfLines({
      " " + Rep(176, 78),
      " " + Rep(176, 1) + Rep(219, 1) + Rep(223, 74) + Rep(219, 1) + Rep(176, 1),
      " " + Rep(176, 1) + Rep(219, 1) + Rep(' ', 16) + Rep(176, 1) + " " + Rep(177, 1) + " " +
          Rep(178, 1) + " " + Rep(219, 1) + Rep(' ', 5) + "CONGRATULATIONS!" + Rep(' ', 4) +
          Rep(219, 1) + " " + Rep(178, 1) + " " + Rep(177, 1) + " " + Rep(176, 1) + Rep(' ', 19) +
          Rep(219, 1) + Rep(176, 1),
      " " + Rep(176, 1) + Rep(219, 1) + Rep(220, 74) + Rep(219, 1) + Rep(176, 1),
      " " + Rep(176, 78),
      " Tumblecrest v3.0" + Rep(' ', 45) + "We have a winner!",
      " " + Rep(176, 78),
      Rep(' ', 3),
      Rep(' ', 9) + "We are pleased to announce the current winner of Tumblecrest!",
      " ",
      Rep(' ', 9) + "The WINNER was: " + name,
      " ",
      Rep(' ', 9) + "The PRIZE was: " + prize,
      " ",
      " ",
      " " + Rep(176, 78),
      " " + Rep(176, 1) + Rep(' ', 12) + "Give TUMBLECREST a try and get your name in lights!" +
          Rep(' ', 13) + Rep(176, 1),
      " " + Rep(176, 78),
  });
}

}  // namespace tc::e2e
