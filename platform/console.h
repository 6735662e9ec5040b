// The local console: the screen model plus whatever shows it. The door writes to the console;
// the console keeps the model and tells its view, which draws it on a terminal (ncursesw), writes
// plain lines to standard output, or shows nothing.
#pragma once

#include <memory>
#include <string_view>

#include "platform/console_model.h"

namespace tc {

// Something that shows the model. Every operation of Console calls Changed() afterwards.
class ConsoleView {
 public:
  virtual ~ConsoleView() = default;
  virtual void Changed(const ConsoleModel& model) = 0;
  // Text written by Write(); `line_end` when the write ended its line. For plain-line views.
  virtual void Written(std::string_view bytes, bool line_end) {
    (void)bytes;
    (void)line_end;
  }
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
  void TabTo(int col);
  int Row() const { return model_.Row(); }
  int Col() const { return model_.Col(); }

  const ConsoleModel& model() const { return model_; }
  ConsoleView* view() { return view_.get(); }

 private:
  void Changed();

  ConsoleModel model_;
  std::unique_ptr<ConsoleView> view_;
};

// Views of the platform. The terminal view takes over the terminal on `in_fd`/`out_fd` with
// ncursesw (full screen, CP437 as Unicode, 16 colours); the plain view writes the text as plain
// UTF-8 lines to `out_fd`.
std::unique_ptr<ConsoleView> MakeTerminalView(int in_fd, int out_fd);
std::unique_ptr<ConsoleView> MakePlainView(int out_fd);

// The Unicode character of a code-page-437 byte, as UTF-8.
std::string_view Cp437ToUtf8(uint8_t ch);

}  // namespace tc
