// A terminal screen read back as cells: libvterm fed with the bytes one end of a visit
// receives. The sysop's console arrives as UTF-8 from ncurses; the caller's line arrives as raw
// CP437 with ANSI sequences, as a BBS caller's terminal takes it (codes 128 to 255 are glyphs, a
// form feed clears the screen). Either way cells are read back as CP437 codes and as the door's
// colour numbers (0 black, 1 blue ... 15 white), so a test compares the same texts on both ends.
#pragma once

#include <vterm.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "e2e/support/cp437.h"

namespace tc::e2e {

struct Cell {
  int code = ' ';  // CP437 code; '?' for a character the code page does not have
  int fg = 7;      // door colour numbers
  int bg = 0;
};

class Screen {
 public:
  enum class Encoding { kUtf8, kCp437 };

  explicit Screen(Encoding encoding, int rows = 25, int cols = 80)
      : encoding_(encoding), rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.bell = [](void* self) {
        ++static_cast<Screen*>(self)->bells_;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // The sysop's terminal has a screen of its own for full-screen programs, as xterm has: what
    // is left on it once the door has ended is what the door put back on the normal screen.
    if (encoding == Encoding::kUtf8) vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(
        vt_,
        [](const char* s, size_t len, void* self) {
          auto* me = static_cast<Screen*>(self);
          if (me->reply_) me->reply_(std::string_view(s, len));
        },
        this);
  }
  ~Screen() { vterm_free(vt_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Where the terminal's answers to queries go (the sysop's terminal answers ncurses).
  void OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  void Write(std::string_view bytes) {
    raw_.append(bytes);
    std::string fed;
    if (encoding_ == Encoding::kUtf8) {
      fed.assign(bytes);
    } else {
      for (unsigned char b : bytes) {
        if (b == 0x0C)
          fed += "\x1b[2J\x1b[H";
        else if (b >= 0x80)
          fed += Utf8(kCp437[b]);
        else
          fed += static_cast<char>(b);
      }
    }
    vterm_input_write(vt_, fed.data(), fed.size());
    vterm_screen_flush_damage(screen_);
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Row and column from 1, as the door counts them.
  Cell At(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    Cell out;
    out.code = c.chars[0] == 0 ? ' ' : Cp437Code(c.chars[0]);
    if (out.code < 0) out.code = '?';
    out.fg = DoorColor(c.fg, c.attrs.bold, 7);
    out.bg = DoorColor(c.bg, false, 0);
    if (c.attrs.reverse) std::swap(out.fg, out.bg);
    return out;
  }

  // `n` cells from (row, col) as CP437 bytes; the whole rest of the row when n is 0.
  std::string Text(int row, int col, int n = 0) const {
    if (n == 0) n = cols_ - col + 1;
    std::string s;
    for (int c = col; c < col + n && c <= cols_; ++c) s += static_cast<char>(At(row, c).code);
    return s;
  }
  std::string Row(int row) const { return Text(row, 1, cols_); }

  // The first row (from 1) that holds `text`, or nullopt.
  std::optional<int> Find(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r)
      if (Row(r).find(text) != std::string::npos) return r;
    return std::nullopt;
  }
  bool Shows(std::string_view text) const { return Find(text).has_value(); }

  // Every cell of the text at (row, col) has colour fg; for colour checks of a written piece
  // (a blank's foreground does not show: blanks are passed over).
  bool ColoredAt(int row, int col, int n, int fg) const {
    for (int c = col; c < col + n; ++c)
      if (At(row, c).code != ' ' && At(row, c).fg != fg) return false;
    return true;
  }

  // The cursor as (row, column) from 1.
  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }

  int Bells() const { return bells_; }
  // Every byte received, as it came.
  const std::string& Raw() const { return raw_; }

  // The screen as numbered UTF-8 rows, for failure messages.
  std::string Dump() const {
    std::string s;
    for (int r = 1; r <= rows_; ++r) {
      std::string line = Cp437ToUtf8(Row(r));
      char label[16];
      std::snprintf(label, sizeof label, "%2d|", r);
      s += label + line + "|\n";
    }
    auto [row, col] = Cursor();
    s += "cursor " + std::to_string(row) + "," + std::to_string(col) + "\n";
    return s;
  }

 private:
  // ANSI colour index to the PC colour number the door uses.
  static int DoorColor(const VTermColor& color, bool bold, int default_color) {
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color))
      return bold && default_color < 8 ? default_color + 8 : default_color;
    if (!VTERM_COLOR_IS_INDEXED(&color)) return -1;
    int idx = color.indexed.idx;
    if (idx >= 16) return -1;
    if (bold && idx < 8) idx += 8;
    return kAnsiToPc[idx & 7] + (idx & 8);
  }

  Encoding encoding_;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int bells_ = 0;
  std::string raw_;
  std::function<void(std::string_view)> reply_;
};

}  // namespace tc::e2e
