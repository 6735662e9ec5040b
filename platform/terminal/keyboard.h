// The local keyboard: a poll that never waits, and trapped keys that never reach the poll and
// run their handler at the next check point.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/pc_keys.h"

namespace tc {

// One key press as the keyboard reports it. An ordinary key carries its character; an extended
// key (function and cursor keys, Alt combinations) carries its PC scan code and shift state, as
// platform/terminal/pc_keys.h lists them.
struct KeyEvent {
  bool extended = false;
  uint8_t code = 0;   // the character, or the scan code of an extended key
  uint8_t shift = 0;  // shift state of an extended key

  static KeyEvent Char(uint8_t ch) { return {false, ch, 0}; }
  static KeyEvent Extended(uint8_t scan, uint8_t shift) { return {true, scan, shift}; }
  static KeyEvent Of(const PcKey& key) { return {true, key.Scan, key.Shift}; }
  static KeyEvent Function(int n) {
    return {true, static_cast<uint8_t>(kFunctionKeyScan + n), kShiftNone};
  }
  bool operator==(const KeyEvent&) const = default;
};

// Where key presses come from: the terminal (ncurses), a fake, or nothing.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key press, without waiting.
  virtual std::optional<KeyEvent> Read() = 0;
  // A descriptor that becomes readable when a key may be waiting; -1 for none.
  virtual int Fd() const = 0;
};

class NoKeys : public KeySource {
 public:
  std::optional<KeyEvent> Read() override { return std::nullopt; }
  int Fd() const override { return -1; }
};

class Keyboard {
 public:
  using Handler = std::function<void()>;
  using TrapId = int;

  explicit Keyboard(KeySource& source) : source_(source), gated_(source.Fd() >= 0) {}

  // A trap for an extended key with exactly this scan code and shift state.
  TrapId DefineTrap(const PcKey& key, Handler handler);
  // A trap for function key n (1-10), whatever the shift state.
  TrapId TrapFunctionKey(int n, Handler handler);
  void Arm(TrapId id, bool armed);
  // The text an untrapped function key gives the poll instead of its two bytes.
  void SetFunctionKeyText(int n, std::string text);

  // Never waits: "" for no key, one character, or two bytes (0, scan code) for an extended key.
  // Trapped keys are taken out and remembered for RunPendingTraps().
  std::string Poll();
  // Runs the handlers of trapped keys pressed so far, in the order pressed. A handler that is
  // running already keeps its presses pending until it has returned; the others run inside it.
  void RunPendingTraps();
  int Fd() const { return source_.Fd(); }
  // A source with a descriptor is read only when a wait has found the descriptor ready (and once
  // at the start), so that a look that finds nothing costs no system call: the waits call this.
  // A source without one (a fake, no keys) is read at every look.
  void NoteReady() { ready_ = true; }

 private:
  struct Trap {
    bool function_key;
    uint8_t shift, scan;
    Handler handler;
    bool armed = false;
    bool running = false;
  };
  void Pump();
  std::optional<TrapId> Match(const KeyEvent& key) const;

  KeySource& source_;
  std::vector<Trap> traps_;
  std::vector<std::string> function_texts_ = std::vector<std::string>(11);
  std::deque<std::string> typed_;
  std::deque<TrapId> pending_;
  bool gated_;
  bool ready_ = true;
};

// The sysop's keys on the screen of the terminal view (MakeTerminalView,
// platform/terminal/console.h) that reads `in_fd`; that view must exist first and outlive the
// keys, else this throws PlatformFailure (68). Terminfo decodes the terminal's key sequences
// (keypad mode, nodelay); what comes out is mapped to the PC's keys of pc_keys.h:
//
//   Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete
//                              the grey keys (shift 128)
//   F1 to F10                  extended, shift 0, scan 59 to 68
//   Alt-letter (ESC, letter)   AltLetter: shift 8 (11 for an upper-case letter: Alt-Shift), the
//                              letter's PC scan code
//   ESC alone                  character 27 (ESC counts as alone when nothing follows within
//                              ESCDELAY, 25 ms, or when something other than a letter follows)
//   Enter                      character 13; so is a line feed (Enter as a console in icrnl
//                              or WWIV's local console sends it), except the LF of a CR LF pair
//   Backspace (either code)    character 8
//   Ctrl-letter, Tab           characters 1 to 26 as typed (Tab 9)
//   printable characters       their code-page-437 byte; those CP437 lacks are dropped
//
// Other keys (F11, F12, keys with modifiers terminfo has no name for) are dropped. A resize of
// the terminal redraws the screen and gives no key. Once the terminal has hung up, Fd() is -1.
std::unique_ptr<KeySource> MakeTerminalKeys(int in_fd);

}  // namespace tc
