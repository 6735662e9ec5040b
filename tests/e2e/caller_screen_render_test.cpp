// The caller's screen drawn by difference, alone: pairs of frames to the bytes expected, each
// result read back through libvterm, on a terminal that erases in the colour in force and on one
// that erases in its default colours, to the frame it was to draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/caller_screen/ansi_renderer.h"
#include "door/caller_screen/caller_model.h"
#include "e2e/support/default_erase.h"
#include "e2e/support/screen.h"

namespace tc::e2e {
namespace {

// The frame's cell as the test's screens read cells: PC colour numbers, bold as bright.
Cell AsRead(const CallerCell& c) {
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Cell out{c.ch, kAnsiToPc[c.pen.fg] + (c.pen.bold ? 8 : 0), kAnsiToPc[c.pen.bg]};
  if (c.pen.reverse) std::swap(out.fg, out.bg);
  return out;
}

// Every cell and the cursor of `s` against `want`; the differences listed.
::testing::AssertionResult Shows(const Screen& s, const CallerFrame& want) {
  std::string misses;
  for (int r = 1; r <= want.rows; ++r)
    for (int c = 1; c <= CallerFrame::kCols; ++c) {
      const Cell got = s.At(r, c), expected = AsRead(want.At(r, c));
      // A blank's foreground does not show.
      const bool fg_shows = expected.code != ' ';
      if (got.code != expected.code || (fg_shows && got.fg != expected.fg) || got.bg != expected.bg)
        misses += "at " + std::to_string(r) + "," + std::to_string(c) + ": '" +
                  static_cast<char>(got.code) + "' " + std::to_string(got.fg) + " on " +
                  std::to_string(got.bg) + ", expected '" + static_cast<char>(expected.code) +
                  "' " + std::to_string(expected.fg) + " on " + std::to_string(expected.bg) + "\n";
    }
  if (s.Cursor() != std::pair(want.row, want.col))
    misses += "cursor " + std::to_string(s.Cursor().first) + "," +
              std::to_string(s.Cursor().second) + "\n";
  if (misses.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << misses << s.Dump();
}

constexpr const char* kBase = "\x1b[1;33mHello world\r\n\x1b[0;37;44m   \x1b[0m\r\n";

struct Pair {
  const char* name;
  const char* from;   // the door's bytes for the frame the caller has (nullptr: not known)
  const char* to;     // the door's bytes drawn on top of it
  const char* bytes;  // what the renderer is to send
};

TEST(CallerScreenRenderer, FramePairsToTheBytesThatTakeOneToTheOther) {
  std::string full;  // twenty rows of text
  for (int row = 0; row < 20; ++row) full += "\x1b[1;37m" + std::string(60, 'a' + row) + "\r\n";
  const Pair pairs[] = {
      {"nothing changed", kBase, "", ""},
      {"one cell", kBase, "\x1b[1;2H\x1b[1;33ma\x1b[3H", "\x1b[1;2H\x1b[0;1;33ma\r\n\n"},
      {"a colour only", kBase, "\x1b[1;1H\x1b[1;32mH\x1b[3H", "\x1b[H\x1b[0;1;32mH\r\n\n"},
      {"a row of blanks over blanks", kBase, "\x1b[5;1H\x1b[0;37;40m          \x1b[3H", ""},
      {"blanks in another colour are written", kBase, "\x1b[5;1H\x1b[0;37;44m  \x1b[3H",
       "\r\n\n  \x1b[3H"},
      {"the end of a line erased", kBase, "\x1b[1;3H\x1b[0m\x1b[K\x1b[3H",
       "\x1b[1;3H\x1b[0m\x1b[K\r\n\n"},
      {"a whole new screen", full.c_str(),
       "\f\x1b[1;34mRow one\r\n\x1b[1;35mRow two\r\n\x1b[0;36mRow three",
       "\x1b[0m\f\x1b[2J\x1b[H\x1b[1;34mRow one\r\n\x1b[35mRow two\r\n\x1b[0;36mRow three"},
      {"an unknown screen", nullptr, kBase,
       "\x1b[0m\f\x1b[2J\x1b[H\x1b[1;33mHello world\r\n\x1b[0;44m   \r\n"},
      {"the last row scrolled up", kBase, "\x1b[25H\x1b[0mbottom\r\n",
       "\x1b[0m\x1b[25H\n\x1b[Abottom\r\n"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    CallerModel model;
    CallerTerminal caller;
    Screen plain(Screen::Encoding::kCp437);
    DefaultEraseScreen default_erase;
    if (p.from != nullptr) {
      model.Feed(p.from);
      const std::string first = RenderCallerScreen(caller, model.frame(), model.TakeScrolls());
      plain.Write(first);
      default_erase.Write(first);
    }
    model.Feed(p.to);
    const std::string bytes = RenderCallerScreen(caller, model.frame(), model.TakeScrolls());
    EXPECT_EQ(bytes, p.bytes);
    plain.Write(bytes);
    default_erase.Write(bytes);
    EXPECT_TRUE(Shows(plain, model.frame()));
    EXPECT_TRUE(Shows(default_erase.screen(), model.frame()));
  }
}

}  // namespace
}  // namespace tc::e2e
