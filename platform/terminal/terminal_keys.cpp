// The sysop's keys read from the terminal view's screen through ncurses; the mapping to PC keys
// is stated with MakeTerminalKeys in platform/terminal/keyboard.h.
#include <poll.h>

#include <optional>
#include <utility>

#include "platform/terminal/console.h"
#include "platform/system/failure.h"
#include "platform/system/waiter.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

constexpr int kEscDelayMs = 25;

// The ncurses key codes of the PC's grey keys.
struct CursesKey {
  int Code;
  const PcKey& Key;
};
constexpr CursesKey kCursesKeys[] = {
    {.Code = KEY_UP, .Key = kKeyUp},       {.Code = KEY_DOWN, .Key = kKeyDown},
    {.Code = KEY_LEFT, .Key = kKeyLeft},   {.Code = KEY_RIGHT, .Key = kKeyRight},
    {.Code = KEY_HOME, .Key = kKeyHome},   {.Code = KEY_END, .Key = kKeyEnd},
    {.Code = KEY_PPAGE, .Key = kKeyPageUp}, {.Code = KEY_NPAGE, .Key = kKeyPageDown},
    {.Code = KEY_IC, .Key = kKeyInsert},   {.Code = KEY_DC, .Key = kKeyDelete},
};

// One result of wget_wch: a character or an ncurses key code.
struct Input {
  bool is_key;
  wint_t value;
};

std::optional<KeyEvent> MapKeyCode(int in_fd, wint_t code) {
  for (const CursesKey& k : kCursesKeys) {
    if (code == static_cast<wint_t>(k.Code)) return KeyEvent::Of(k.Key);
  }
  switch (code) {
    case KEY_BACKSPACE: return KeyEvent::Char(kBackspace);
    case KEY_ENTER: return KeyEvent::Char(kCarriageReturn);
    case KEY_RESIZE:
      RedrawTerminal(in_fd);
      return std::nullopt;
    default:
      break;
  }
  for (int n = 1; n <= 10; ++n) {
    if (code == static_cast<wint_t>(KEY_F(n))) return KeyEvent::Function(n);
  }
  return std::nullopt;
}

std::optional<KeyEvent> MapChar(wint_t ch) {
  if (ch == kDelete || ch == kBackspace) return KeyEvent::Char(kBackspace);
  if (ch == 0) return std::nullopt;
  if (ch < 32) return KeyEvent::Char(static_cast<uint8_t>(ch));
  if (auto cp437 = UnicodeToCp437(static_cast<char32_t>(ch))) return KeyEvent::Char(*cp437);
  return std::nullopt;
}

class TerminalKeys final : public KeySource {
 public:
  explicit TerminalKeys(int in_fd) : in_fd_(in_fd) {}

  std::optional<KeyEvent> Read() override {
    if (CurrentTerminalScreen(in_fd_) == nullptr) return std::nullopt;
    NoteHangUp();
    while (auto input = Next()) {
      if (auto key = Map(*input)) return key;
    }
    return std::nullopt;
  }
  // -1 once the terminal has hung up: it would be "ready" for ever, and a wait on it would spin.
  int Fd() const override { return hung_up_ ? -1 : in_fd_; }

 private:
  std::optional<Input> Next() {
    if (held_) return std::exchange(held_, std::nullopt);
    wint_t value;
    const int rc = wget_wch(stdscr, &value);
    if (rc == ERR) return std::nullopt;
    return Input{rc == KEY_CODE_YES, value};
  }

  std::optional<KeyEvent> Map(const Input& input) {
    const bool after_cr = std::exchange(after_cr_, !input.is_key && input.value == kCarriageReturn);
    if (input.is_key) return MapKeyCode(in_fd_, input.value);
    // A console in icrnl hands Enter over as a line feed, and so does WWIV's local console: a
    // line feed is Enter, except the one of a CR LF pair.
    if (input.value == kLineFeed) {
      if (after_cr) return std::nullopt;
      return KeyEvent::Char(kCarriageReturn);
    }
    if (input.value != kEscape) return MapChar(input.value);
    // ncurses has waited ESCDELAY for a key sequence; a letter that came with the ESC is
    // waiting already, so this does not block.
    auto next = Next();
    if (next && !next->is_key) {
      const wint_t ch = next->value;
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
        return KeyEvent::Of(AltLetter(static_cast<char>(ch)));
      }
    }
    held_ = next;
    return KeyEvent::Char(kEscape);
  }

  void NoteHangUp() {
    if (hung_up_) return;
    pollfd p{in_fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && HangUpEvents(p.revents)) {
      hung_up_ = true;
    }
  }

  int in_fd_;
  std::optional<Input> held_;  // what followed a lone ESC
  bool after_cr_ = false;      // the last input was a carriage return
  bool hung_up_ = false;
};

// Cursor and Home/End sequences of both cursor-key modes, for terminals that ignore the
// keypad-transmit request or whose terminfo entry names only one mode.
void DefineCommonCursorKeys() {
  struct Seq {
    const char* bytes;
    int code;
  };
  static constexpr Seq kSeqs[] = {
      {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
      {"\033[H", KEY_HOME}, {"\033[F", KEY_END},  {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT}, {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
  };
  for (const Seq& s : kSeqs) {
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.code);
  }
  // F1 to F10 as xterm-like terminals and the Linux console send them, for a terminal drawn
  // with a description other than its own (the built-in one, when $TERM is of no use).
  static constexpr const char* kFunctionSeqs[][10] = {
      {"\033OP", "\033OQ", "\033OR", "\033OS", "\033[15~", "\033[17~", "\033[18~", "\033[19~",
       "\033[20~", "\033[21~"},
      {"\033[11~", "\033[12~", "\033[13~", "\033[14~", nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr},
      {"\033[[A", "\033[[B", "\033[[C", "\033[[D", "\033[[E", nullptr, nullptr, nullptr, nullptr,
       nullptr},
  };
  for (const auto& seqs : kFunctionSeqs) {
    for (int n = 1; n <= 10; ++n) {
      const char* seq = seqs[n - 1];
      if (seq != nullptr && key_defined(seq) == 0) define_key(seq, KEY_F(n));
    }
  }
}

}  // namespace

std::unique_ptr<KeySource> MakeTerminalKeys(int in_fd) {
  if (CurrentTerminalScreen(in_fd) == nullptr) {
    throw PlatformFailure(kDeviceUnavailable, "keyboard: no terminal view on this terminal");
  }
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  DefineCommonCursorKeys();
  return std::make_unique<TerminalKeys>(in_fd);
}

}  // namespace tc
