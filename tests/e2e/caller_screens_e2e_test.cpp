// A whole remote visit of the real binary, every screen of it, read off the caller's end through
// libvterm and held against tests/fixtures/caller_screens.txt: each cell's character, foreground
// and background, and the cursor's place where the door waits. The fixture was made from the
// door as it drew before its output left out repeated colours and clears, and before the
// caller's screen was drawn by difference, so the caller must see exactly what was drawn then,
// for fewer bytes than then, on a terminal that erases in the colour in force and on one that
// erases in its default colours; no colour sequence may set the colour already in force.
//
// TUMBLECREST_RECORD_SCREENS=<file> writes the screens of this run to <file> instead.
#include <gtest/gtest.h>

#include <cstdlib>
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

// One screen of the visit: what the caller types to reach it and where the door then waits.
struct Step {
  const char* name;
  const char* keys;
  std::function<bool(const Screen&)> waiting;
};

std::function<bool(const Screen&)> CursorAfter(int row, int col, std::string text) {
  return [=](const Screen& s) {
    return s.Text(row, col, static_cast<int>(text.size())) == text &&
           s.Cursor() == std::pair(row, col + static_cast<int>(text.size()));
  };
}
std::function<bool(const Screen&)> PauseAt(int row, int col) {
  return CursorAfter(row, col, kPause);
}

const std::vector<Step>& Visit() {
  static const std::vector<Step> steps = {
      {"intro", "", [](const Screen& s) { return s.Shows(kIntroPrompt); }},
      {"title", "\r", PauseAt(22, 30)},
      {"game screen", "\r", AtSelectionPrompt},
      {"help, first page", "h\r", PauseAt(14, 20)},
      {"help, second page", "\r", PauseAt(15, 20)},
      {"back from help", "\r", AtSelectionPrompt},
      {"redraw", "r\r", AtSelectionPrompt},
      {"first number", "p\r", CursorAfter(10, 23, "Enter digit #1---->")},
      {"not a valid number", "0\r", PauseAt(18, 20)},
      {"first number again", "\r", CursorAfter(10, 23, "Enter digit #1---->")},
      {"a turn", "40\r50\r60\r", PauseAt(18, 20)},
      {"after the turn", "\r", AtSelectionPrompt},
      {"a win", "p;12;34;56\r", PauseAt(14, 20)},
      {"after the win", "\r", PauseAt(20, 1)},
  };
  return steps;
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
    size_t end = bytes.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
                                     at + 2);
    if (end == std::string::npos) break;
    if (bytes[end] != 'm') continue;
    std::string sequence = bytes.substr(at, end - at + 1);
    if (sequence == in_force) repeated.push_back("at byte " + std::to_string(at));
    in_force = sequence;
  }
  return repeated;
}

class CallerScreens : public DoorTest {};

TEST_F(CallerScreens, EveryScreenOfAVisitAsDrawnBeforeForFewerBytes) {
  WriteFiles();
  StartRemote({}, "2026-12-22 21:04:33");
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
  for (const Step& step : Visit()) {
    SCOPED_TRACE(step.name);
    const size_t before = caller().Raw().size();
    door().CallerSends(step.keys);
    ASSERT_TRUE(Until([&] { return caller().Raw().size() > before && step.waiting(caller()); },
                      std::string("the screen \"") + step.name + "\""));
    // The redraw repairs a garbled screen: it goes whole, from a clear.
    if (std::string(step.name) == "redraw")
      EXPECT_NE(caller().Raw().find("\f\x1b[2J", before), std::string::npos);
    take(step.name);
  }
  door().CallerSends("\r");
  ASSERT_TRUE(Exits(0));
  take("goodbye");
  pictures = BlankForegroundsMasked(pictures);
  EXPECT_EQ(BlankForegroundsMasked(default_erase_pictures), pictures);
  const size_t sent = caller().Raw().size();

  if (const char* record = std::getenv("TUMBLECREST_RECORD_SCREENS")) {
    std::ofstream(record, std::ios::binary) << kBytesKey << sent << "\n" << pictures;
    GTEST_SKIP() << "recorded " << record;
  }
  std::ifstream in(kFixture, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << kFixture;
  std::string bytes_line;
  std::getline(in, bytes_line);
  const std::string fixture = BlankForegroundsMasked(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  ASSERT_EQ(bytes_line.rfind(kBytesKey, 0), 0u) << kFixture;
  const size_t sent_before = std::stoul(bytes_line.substr(std::string(kBytesKey).size()));

  // Screen by screen, so that a difference names the first screen that has it.
  std::istringstream want(fixture), got(pictures);
  std::string want_line, got_line, screen;
  for (int line = 1; std::getline(want, want_line); ++line) {
    if (!std::getline(got, got_line)) got_line = "<the visit ended here>";
    if (want_line.rfind("screen ", 0) == 0) screen = want_line;
    ASSERT_EQ(got_line, want_line) << "line " << line << " of the fixture, " << screen << "\n"
                                   << door().Dump();
  }
  EXPECT_FALSE(std::getline(got, got_line)) << "more screens than the fixture: " << got_line;
  EXPECT_LT(sent, sent_before);
  EXPECT_EQ(RepeatedColours(caller().Raw()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tc::e2e
