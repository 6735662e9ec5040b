// The sysop's hot keys: one table of key, reminder and handler, read where the keys are armed
// and where the status bar draws its reminder row, and the check points at which a pressed key
// is served. A new hot key is one entry of the table (door/hot_keys.cpp).
#pragma once

#include <vector>

#include "door/visit.h"
#include "platform/terminal/pc_keys.h"

namespace tc {

struct HotKey {
  // On row 25 of the status bar, in the table's order, each `ReminderGap` blanks after the one
  // before it (the first after column 1); null: none.
  const char* Reminder = nullptr;
  int ReminderGap = 0;
  void (*Handler)(Visit&) = nullptr;
  bool (*Armed)(const Visit&) = nullptr;  // null: always armed
  int FunctionKey = 0;                    // the function key trapped (0: none)
  std::vector<PcKey> Keys = {};           // and the PC keys trapped
};

// The hot keys in the order their reminders are drawn.
const std::vector<HotKey>& HotKeys();

// Defines and arms the hot keys and gives F8 the text ESC.
void ArmHotKeys(Visit& v);
// A check point: runs the handlers of hot keys pressed since the last one (not while a failure
// is reported), and ends a notice on the status bar whose time is up.
void CheckPoint(Visit& v);

}  // namespace tc
