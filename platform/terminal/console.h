// The local console: the screen model plus whatever shows it. The door writes to the console;
// the console keeps the model and tells its view, which draws it on a terminal (ncursesw), writes
// plain lines to standard output, or shows nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/terminal/console_model.h"

namespace tc {

// Something that shows the model. Every operation of Console calls Changed() afterwards.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void Changed(const ConsoleModel& model) = 0;
  // Shows what the Changed() calls so far have made; a view may gather their output until then.
  virtual void Flush() {}
  // Text written by Write(); `line_end` when the write ended its line. For plain-line views.
  virtual void Written(std::string_view bytes, bool line_end) {
    (void)bytes;
    (void)line_end;
  }
  // Text written by WriteGlyphs(): every byte a glyph, control codes included.
  virtual void WrittenGlyphs(std::string_view bytes) { (void)bytes; }
  virtual void Cleared() {}
  virtual void Bell() {}
  // Around a command shell: give the terminal back, and take it again and redraw.
  virtual void Suspend() {}
  virtual void Resume(const ConsoleModel& model) { Changed(model); }
};

class Console {
 public:
  // With no view the console is headless: the model is kept and nothing is shown.
  explicit Console(std::unique_ptr<ConsoleView> view = nullptr);

  void Clear();
  void SetColor(int fg, int bg);
  void MoveCursor(int row, int col);
  void MoveCursor(int row, int col, bool visible);
  void SetWindow(int top, int bottom);
  void Write(std::string_view bytes, bool line_end = false);
  // Shows the bytes as their glyphs: control codes are shown, not acted on.
  void WriteGlyphs(std::string_view bytes);
  void TabTo(int col);
  // Shows on the view what has changed: the door calls it when it is about to wait or end, so a
  // screen leaves in one write.
  void Flush() {
    if (view_) view_->Flush();
  }
  int Row() const { return model_.Row(); }
  int Col() const { return model_.Col(); }
  // Around a command shell: the view gives the terminal back, then takes it again and redraws.
  void Suspend();
  void Resume();

  const ConsoleModel& model() const { return model_; }
  ConsoleView* view() { return view_.get(); }

 private:
  void Changed();

  ConsoleModel model_;
  std::unique_ptr<ConsoleView> view_;
};

// Views of the platform.
//
// The terminal view takes over the terminal on `in_fd`/`out_fd` with ncursesw ($TERM names its
// type): the model full-screen from the top left corner, CP437 as Unicode, the 16 colours as the
// terminal's 16 ANSI colours (bright foregrounds as bold where it has only 8), the cursor, the
// bell. It draws only the cells that changed, and sends them at Flush(). When LC_CTYPE is not UTF-8
// it switches it to C.UTF-8 for its lifetime. A shell run between Suspend and Resume starts on the
// door's screen below the cursor, in the terminal's own modes; Resume draws everything again. Its
// key source is MakeTerminalKeys (platform/terminal/keyboard.h). A $TERM that terminfo does not
// know, none, or "dumb" gets a built-in ANSI description (xterm's), with one line on `warnings`
// (none when null). Throws PlatformFailure (68) when the terminal cannot be set up. When the view
// is destroyed the terminal is restored and keeps rows 1 to 23 of the last picture as text on its
// normal screen (trailing blank rows left out), for the shell's prompt to follow. The
// descriptors stay the caller's.
// The variables of the environment that the terminal view reads, as the door read them at
// start-up (empty: unset): the terminal's type, where the built-in description's directory goes,
// and the terminfo directory to put back afterwards.
struct TerminalEnvironment {
  std::string Term, TmpDir, TermInfo;
};
std::unique_ptr<ConsoleView> MakeTerminalView(int in_fd, int out_fd,
                                              const TerminalEnvironment& env,
                                              std::FILE* warnings = stderr);
// The plain view writes what the door writes to `out_fd` as lines of UTF-8 text, for logs and
// scripted runs: see platform/terminal/plain_view.cpp for the exact rules.
std::unique_ptr<ConsoleView> MakePlainView(int out_fd);

// The Unicode character of a code-page-437 byte, as UTF-8; codes 1-31 and 127 give the PC's
// glyphs for them, 0 a blank.
std::string_view Cp437ToUtf8(uint8_t ch);
char32_t Cp437ToUnicode(uint8_t ch);
// The code-page-437 byte of a printable character: ASCII 32-126 and the characters of codes
// 128-255; nothing for the rest (control glyphs included).
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

}  // namespace tc
