// The PC keys that the sysop's keyboard reports as extended keys: each key's scan code and the
// one shift state the keyboard reports it with. The terminal's keys are made from this table and
// the hot keys name their keys from it, so no hot key can wait for a shift state the keyboard
// never reports.
#pragma once

#include <cstdint>

namespace tc {

// Shift states as the PC keyboard sums them (3 Shift, 4 Ctrl, 8 Alt, 32 Num Lock, 64 Caps Lock,
// 128 a grey key of the enhanced keyboard): those the keyboard reports.
inline constexpr uint8_t kShiftNone = 0, kShiftAlt = 8, kShiftAltShift = 8 + 3, kShiftGrey = 128;

struct PcKey {
  const char* Name;
  uint8_t Scan;
  uint8_t Shift;
};

// The grey cursor and editing keys.
inline constexpr PcKey kKeyUp{.Name = "Up", .Scan = 72, .Shift = kShiftGrey};
inline constexpr PcKey kKeyDown{.Name = "Down", .Scan = 80, .Shift = kShiftGrey};
inline constexpr PcKey kKeyLeft{.Name = "Left", .Scan = 75, .Shift = kShiftGrey};
inline constexpr PcKey kKeyRight{.Name = "Right", .Scan = 77, .Shift = kShiftGrey};
inline constexpr PcKey kKeyHome{.Name = "Home", .Scan = 71, .Shift = kShiftGrey};
inline constexpr PcKey kKeyEnd{.Name = "End", .Scan = 79, .Shift = kShiftGrey};
inline constexpr PcKey kKeyPageUp{.Name = "PgUp", .Scan = 73, .Shift = kShiftGrey};
inline constexpr PcKey kKeyPageDown{.Name = "PgDn", .Scan = 81, .Shift = kShiftGrey};
inline constexpr PcKey kKeyInsert{.Name = "Insert", .Scan = 82, .Shift = kShiftGrey};
inline constexpr PcKey kKeyDelete{.Name = "Delete", .Scan = 83, .Shift = kShiftGrey};

// Function key n (1 to 10) is scan code kFunctionKeyScan + n, shift state none.
inline constexpr uint8_t kFunctionKeyScan = 58;

// The PC scan codes of the letters A to Z, the keys of the Alt combinations.
inline constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Alt with a letter: Alt for a lower-case letter, Alt-Shift for an upper-case one.
constexpr PcKey AltLetter(char letter) {
  const bool upper = letter >= 'A' && letter <= 'Z';
  const int index = upper ? letter - 'A' : letter - 'a';
  return PcKey{.Name = "Alt-letter",
               .Scan = kLetterScan[index],
               .Shift = upper ? kShiftAltShift : kShiftAlt};
}

}  // namespace tc
