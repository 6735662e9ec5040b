// The terminal view: the console model drawn full-screen on a terminal with ncursesw. Its
// set-up and hand-back (the screen made and given back, the shell's turn) are in
// terminal_view.cpp, its drawing (changed cells, the cursor, the last picture kept on the
// terminal's own screen) in terminal_drawing.cpp. Only those two files include this.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_screen.h"

namespace tc {

// ncursesw writes Unicode only in a UTF-8 locale, and a door started by a BBS (or by CI) often
// runs in "C". So LC_CTYPE becomes UTF-8 while the terminal is ours, and is put back after.
class Utf8Ctype {
 public:
  Utf8Ctype();
  ~Utf8Ctype();
  Utf8Ctype(const Utf8Ctype&) = delete;
  Utf8Ctype& operator=(const Utf8Ctype&) = delete;
  bool utf8() const { return utf8_; }

 private:
  std::string saved_;
  bool utf8_ = false, changed_ = false;
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

class TerminalView final : public ConsoleView {
 public:
  TerminalView(int in_fd, int out_fd, const TerminalEnvironment& env, std::FILE* warnings);
  ~TerminalView() override;
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  void Changed(const ConsoleModel& model) override;
  void Flush() override;
  void Bell() override;
  void Suspend() override;
  void Resume(const ConsoleModel& model) override;

  void Redraw();
  void KeepLastScreen();
  int in_fd() const { return in_fd_; }
  SCREEN* screen() const { return screen_; }

 private:
  void SetUpColors();
  void DrawCell(int row, int col, const Cell& cell);
  short PairFor(short fg, short bg);

  Utf8Ctype ctype_;  // first in, last out: the locale outlives the screen
  int in_fd_;
  File in_, out_;
  SCREEN* screen_ = nullptr;
  bool colors_ = false, sixteen_ = false;
  std::array<short, 16 * 8> pairs_{};  // ANSI fg * 8 + bg -> colour pair; 0 not made yet
  short next_pair_ = 1;
  ConsoleModel shown_;       // what the terminal shows now
  bool redraw_all_ = true;   // the terminal's content is unknown: draw every cell
  int cursor_visible_ = -1;  // as last set; -1 unknown
  int wanted_visible_ = 1;   // as the model has it
  bool suspended_ = false;
  bool unsent_ = false;  // drawn since the last refresh
  bool keypad_was_on_ = false;  // the key source's keypad mode, off while the shell runs
};

}  // namespace tc
