// Whole remote visits of the real binary, every screen of each, read off the caller's end through
// libvterm and held against tests/fixtures/caller_screens.txt: each cell's character, foreground
// and background, and the cursor's place where the door waits. The visits: a whole game, the two
// refusals, the time running out, a chat the sysop opens, a fatal report. The fixture was made
// from the door as it drew before the caller's screen was drawn by difference (the whole game's
// section from before its output left out repeated colours and clears too), so the caller must
// see exactly what was drawn then, for fewer bytes than then, on a terminal that erases in the
// colour in force and on one that erases in its default colours; no colour sequence may set the
// colour already in force.
//
// The fixture holds one section for each visit, "visit <name>", its bytes line and its screens.
// TUMBLECREST_RECORD_SCREENS=<file> writes the sections of this run into <file> instead, each in
// its place or after the others there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/default_erase.h"
#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

constexpr const char* kFixture = TC_SOURCE_DIR "/tests/fixtures/caller_screens.txt";
constexpr const char* kBytesKey = "bytes sent ";

constexpr const char* kStart = "2026-12-22 21:04:33";

// One screen of a visit: what the sysop and the caller type to reach it and where the door then
// waits, or, with no wait, the door's end and its status.
struct Step {
  const char* name;
  std::string keys;  // the caller's
  std::function<bool(const Screen&)> waiting;
  std::string sysop_keys = "";  // typed at the console before the caller's keys
  long clock = -1;              // seconds after the start the clock moves to first
  int exit_status = 0;
};

using Waiting = std::function<bool(const Screen&)>;

Waiting CursorAfter(int row, int col, std::string text) {
  return [=](const Screen& s) {
    return s.Text(row, col, static_cast<int>(text.size())) == text &&
           s.Cursor() == std::pair(row, col + static_cast<int>(text.size()));
  };
}
Waiting PauseAt(int row, int col) { return CursorAfter(row, col, kPause); }
// `waiting` with `text` at (row, col) too.
Waiting With(int row, int col, std::string text, Waiting waiting) {
  return [=](const Screen& s) {
    return s.Text(row, col, static_cast<int>(text.size())) == text && waiting(s);
  };
}
Waiting Shows(std::string text) {
  return [=](const Screen& s) { return s.Shows(text); };
}
// `text` on `row` and the cursor at the start of `cursor_row`.
Waiting LineAbove(int row, std::string text, int cursor_row) {
  return [=](const Screen& s) {
    return s.Text(row, 1, static_cast<int>(text.size())) == text &&
           s.Cursor() == std::pair(cursor_row, 1);
  };
}
Waiting NumberPrompt(int k, const std::string& typed = "") {
  return CursorAfter(8 + 2 * k, 23, "Enter digit #" + std::to_string(k) + "---->" + typed);
}
// A visit of its own section of the fixture: the game file it finds, the minutes the drop file
// grants, and its screens.
struct VisitCase {
  const char* id;
  const char* name;  // of the fixture's section
  CombDat comb = {};
  std::string minutes = DoorSys{}.minutes;
  bool game_file = true;
  std::vector<Step> steps = {};
};

void PrintTo(const VisitCase& c, std::ostream* os) { *os << c.id; }

CombDat Comb(std::string won_flag, std::string winner, std::string last_player) {
  CombDat c;
  c.won_flag = std::move(won_flag);
  c.winner = std::move(winner);
  c.win_date = c.won_flag == "YES" ? "11-30-2026" : " ";
  c.last_player = std::move(last_player);
  return c;
}

const Step kIntro = {"intro", "", Shows(kIntroPrompt)};
const Step kTitle = {"title", "\r", PauseAt(22, 30)};

const std::vector<VisitCase>& Visits() {
  static const std::vector<VisitCase> visits = {
      {.id = "WholeGame",
       .name = "a whole game",
       .steps = {kIntro,
                 kTitle,
                 {"game screen", "\r", AtSelectionPrompt},
                 {"help, first page", "h\r", PauseAt(14, 20)},
                 {"help, second page", "\r", PauseAt(15, 20)},
                 {"back from help", "\r", AtSelectionPrompt},
                 {"redraw", "r\r", AtSelectionPrompt},
                 {"first number", "p\r", NumberPrompt(1)},
                 {"not a valid number", "0\r", PauseAt(18, 20)},
                 {"first number again", "\r", NumberPrompt(1)},
                 {"a turn", "40\r50\r60\r", PauseAt(18, 20)},
                 {"after the turn", "\r", AtSelectionPrompt},
                 {"a win", "p;12;34;56\r", PauseAt(14, 20)},
                 {"after the win", "\r", PauseAt(20, 1)},
                 {"goodbye", "\r", {}}}},
      {.id = "AlreadyWon",
       .name = "a refusal: the prize already won",
       .comb = Comb("YES", "Joe Caller", "SysOp"),
       .steps = {kIntro,
                 kTitle,
                 {"already won", "\r", PauseAt(14, 20)},
                 {"the winner", "\r", With(9, 20, "Winner was:", PauseAt(14, 20))},
                 {"after the refusal", "\r", PauseAt(20, 1)},
                 {"goodbye", "\r", {}}}},
      {.id = "PlayedLast",
       .name = "a refusal: the caller played last",
       .comb = Comb(" ", " ", "Joe Caller"),
       .steps = {kIntro,
                 kTitle,
                 {"played last", "\r", PauseAt(14, 20)},
                 {"after the refusal", "\r", PauseAt(20, 1)},
                 {"goodbye", "\r", {}}}},
      // Two minutes left: warned at the intro, before its clear, and cut off at the first number's
      // prompt, answered after the clock has passed the limit. (A warning at a prompt now comes
      // while the caller thinks, with the prompt shown again below it, where it came after the
      // answer's line before: no screen of that is as it was.)
      {.id = "TimeRunsOut",
       .name = "the time running out",
       .minutes = "3",
       .steps = {kIntro,
                 kTitle,
                 {"game screen", "\r", AtSelectionPrompt},
                 {"first number", "p\r", NumberPrompt(1)},
                 {"the time limit", "\r", {}, "", 121}}},
      // The sysop opens a chat at the intro's prompt; a line each way; the sysop closes it and
      // the prompt takes its answer.
      {.id = "Chat",
       .name = "a chat",
       .steps = {kIntro,
                 {"the chat opened", "", LineAbove(20, "Sysop CHAT active...", 22), keys::F(7)},
                 {"a line from the caller", "Hello there Sam\r",
                  LineAbove(22, "Hello there Sam", 23)},
                 {"a line from the sysop", "", LineAbove(23, "Welcome Joe", 24), "Welcome Joe\r"},
                 {"the chat closed", "",
                  LineAbove(22, "Joe Caller, press [R] to redraw the screen...", 25), keys::F(8)},
                 {"after the chat", "\r", PauseAt(22, 30)}}},
      {.id = "FatalReport",
       .name = "a fatal report: the game file missing",
       .game_file = false,
       .steps = {kIntro, kTitle, {"the fatal report", "\r", {}, "", -1, 1}}},
  };
  return visits;
}

// The screen as text: every row's characters, then a row of foreground and one of background
// colours as hexadecimal digits, then the cursor.
std::string Picture(const std::string& name, const Screen& s) {
  static const char* kHex = "0123456789abcdef";
  std::ostringstream out;
  out << "screen " << name << "\n";
  for (int row = 1; row <= s.rows(); ++row) {
    std::string fg, bg;
    for (int col = 1; col <= s.cols(); ++col) {
      const Cell c = s.At(row, col);
      fg += c.fg >= 0 && c.fg < 16 ? kHex[c.fg] : '?';
      bg += c.bg >= 0 && c.bg < 16 ? kHex[c.bg] : '?';
    }
    out << "|" << Cp437ToUtf8(s.Row(row)) << "|\n" << fg << "\n" << bg << "\n";
  }
  auto [row, col] = s.Cursor();
  out << "cursor " << row << "," << col << "\n";
  return out.str();
}

// The picture with the foreground of every blank cell shown as '.': a blank's foreground does
// not show, and a screen drawn by difference may leave a blank in another one.
std::string BlankForegroundsMasked(const std::string& picture) {
  std::istringstream in(picture);
  std::string line, out, blanks;
  int after_row = 0;  // 1 on the foreground line after a row of characters
  while (std::getline(in, line)) {
    if (line.size() > 1 && line.front() == '|' && line.back() == '|') {
      blanks.clear();
      for (size_t i = 1; i + 1 < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        blanks += line[i] == ' ' ? ' ' : 'x';
        i += n;
      }
      after_row = 1;
    } else if (after_row == 1) {
      for (size_t i = 0; i < line.size() && i < blanks.size(); ++i)
        if (blanks[i] == ' ') line[i] = '.';
      after_row = 0;
    }
    out += line + "\n";
  }
  return out;
}

// Every colour sequence (ESC [ ... m) of the bytes that sets the colour already set by the one
// before it, with no other sequence between them that could have changed it.
std::vector<std::string> RepeatedColours(const std::string& bytes) {
  std::vector<std::string> repeated;
  std::string in_force;
  for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      in_force.clear();
      continue;
    }
    size_t end =
        bytes.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", at + 2);
    if (end == std::string::npos) break;
    if (bytes[end] != 'm') continue;
    std::string sequence = bytes.substr(at, end - at + 1);
    if (sequence == in_force) repeated.push_back("at byte " + std::to_string(at));
    in_force = sequence;
  }
  return repeated;
}

constexpr const char* kVisitKey = "visit ";

// The fixture's sections in its order: each visit's name and its text, its bytes line and its
// screens.
using Sections = std::vector<std::pair<std::string, std::string>>;

Sections ReadSections(std::istream& in) {
  Sections sections;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kVisitKey, 0) == 0) {
      sections.emplace_back(line.substr(std::string(kVisitKey).size()), "");
    } else if (!sections.empty()) {
      sections.back().second += line + "\n";
    }
  }
  return sections;
}

// The visit's section written into the file `path` holds, in its place or after the others.
void Record(const std::string& path, const std::string& name, const std::string& text) {
  Sections sections;
  if (std::ifstream in(path, std::ios::binary); in) sections = ReadSections(in);
  auto it = std::find_if(sections.begin(), sections.end(),
                         [&](const auto& section) { return section.first == name; });
  if (it == sections.end()) {
    sections.emplace_back(name, text);
  } else {
    it->second = text;
  }
  std::ofstream out(path, std::ios::binary);
  for (const auto& [section, section_text] : sections)
    out << kVisitKey << section << "\n" << section_text;
}

class CallerScreens : public DoorTest, public ::testing::WithParamInterface<VisitCase> {};

TEST_P(CallerScreens, EveryScreenAsDrawnBeforeForFewerBytes) {
  const VisitCase& c = GetParam();
  WriteFiles({}, c.comb);
  if (!c.game_file) std::filesystem::remove(dir_ / "comb.dat");
  DoorSys drop;
  drop.minutes = c.minutes;
  StartRemote(drop, kStart);
  // The same bytes on a terminal that erases in its default colours.
  DefaultEraseScreen default_erase;
  size_t fed = 0;
  std::string pictures, default_erase_pictures;
  auto take = [&](const std::string& name) {
    pictures += Picture(name, caller());
    default_erase.Write(caller().Raw().substr(fed));
    fed = caller().Raw().size();
    default_erase_pictures += Picture(name, default_erase.screen());
  };
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.name);
    const size_t before = caller().Raw().size();
    if (step.clock >= 0) SetClock(MomentPlus(kStart, step.clock));
    door().Keys(step.sysop_keys);
    door().CallerSends(step.keys);
    if (step.waiting) {
      ASSERT_TRUE(Until([&] { return caller().Raw().size() > before && step.waiting(caller()); },
                        std::string("the screen \"") + step.name + "\""));
    } else {
      ASSERT_TRUE(Exits(step.exit_status));
    }
    // The redraw repairs a garbled screen: it goes whole, from a clear.
    if (std::string(step.name) == "redraw") {
      EXPECT_NE(caller().Raw().find("\f\x1b[2J", before), std::string::npos);
    }
    take(step.name);
  }
  pictures = BlankForegroundsMasked(pictures);
  EXPECT_EQ(BlankForegroundsMasked(default_erase_pictures), pictures);
  const size_t sent = caller().Raw().size();

  if (const char* record = std::getenv("TUMBLECREST_RECORD_SCREENS")) {
    Record(record, c.name, kBytesKey + std::to_string(sent) + "\n" + pictures);
    GTEST_SKIP() << "recorded " << c.name << " in " << record;
  }
  std::ifstream in(kFixture, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << kFixture;
  const Sections sections = ReadSections(in);
  auto section = std::find_if(sections.begin(), sections.end(),
                              [&](const auto& s) { return s.first == c.name; });
  ASSERT_NE(section, sections.end()) << "no visit \"" << c.name << "\" in " << kFixture;
  std::istringstream want(BlankForegroundsMasked(section->second)), got(pictures);
  std::string bytes_line;
  std::getline(want, bytes_line);
  ASSERT_EQ(bytes_line.rfind(kBytesKey, 0), 0u) << kFixture;
  const size_t sent_before = std::stoul(bytes_line.substr(std::string(kBytesKey).size()));

  // Screen by screen, so that a difference names the first screen that has it.
  std::string want_line, got_line, screen;
  for (int line = 1; std::getline(want, want_line); ++line) {
    if (!std::getline(got, got_line)) got_line = "<the visit ended here>";
    if (want_line.rfind("screen ", 0) == 0) screen = want_line;
    ASSERT_EQ(got_line, want_line) << "line " << line << " of the visit, " << screen << "\n"
                                   << door().Dump();
  }
  EXPECT_FALSE(std::getline(got, got_line)) << "more screens than the fixture: " << got_line;
  EXPECT_LT(sent, sent_before);
  EXPECT_EQ(RepeatedColours(caller().Raw()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Visit, CallerScreens, ::testing::ValuesIn(Visits()),
                         [](const auto& info) { return std::string(info.param.id); });

}  // namespace
}  // namespace tc::e2e
