// A caller's terminal that erases in its default colours, not in the colour in force: libvterm
// (which erases in the colour in force) fed with the pen reset before every erase (ED, EL, the
// form feed, a line feed that scrolls) and set again after it. Beside a plain Screen it shows
// whether a picture depends on the colour an erase is made in.
#pragma once

#include <string>
#include <string_view>

#include "e2e/support/screen.h"

namespace tc::e2e {

class DefaultEraseScreen {
 public:
  explicit DefaultEraseScreen(int rows = 25) : screen_(Screen::Encoding::kCp437, rows) {}

  void Write(std::string_view bytes) {
    for (char c : bytes) Take(c);
  }
  const Screen& screen() const { return screen_; }

 private:
  void Erasing(std::string_view bytes) {
    screen_.Write("\x1b[0m");
    screen_.Write(bytes);
    screen_.Write(pen_);
  }
  void Take(char c) {
    if (!sequence_.empty()) {
      sequence_ += c;
      if (sequence_.size() == 2 && c != '[') {
        screen_.Write(sequence_);
        sequence_.clear();
      } else if (sequence_.size() > 2 && c >= 0x40 && c <= 0x7E) {
        if (c == 'J' || c == 'K') {
          Erasing(sequence_);
        } else {
          if (c == 'm') {
            const bool resets = sequence_ == "\x1b[m" || sequence_.rfind("\x1b[0", 0) == 0;
            pen_ = resets ? sequence_ : pen_ + sequence_;
          }
          screen_.Write(sequence_);
        }
        sequence_.clear();
      }
      return;
    }
    if (c == '\x1b') {
      sequence_ = c;
    } else if (c == '\f' || (c == '\n' && screen_.Cursor().first == screen_.rows())) {
      Erasing(std::string(1, c));
    } else {
      screen_.Write(std::string(1, c));
    }
  }

  Screen screen_;
  std::string pen_, sequence_;
};

}  // namespace tc::e2e
