#include "door/hot_keys.h"

#include "door/call_clock.h"
#include "door/chat.h"
#include "door/status_bar.h"
#include "door/sysop_keys.h"
#include "platform/terminal/control_codes.h"

namespace tc {

namespace {

// The chat needs a caller on a link; in a local visit F7 is defined but never armed.
bool HasCaller(const Visit& v) { return v.call.IsLocal == 0; }

}  // namespace

const std::vector<HotKey>& HotKeys() {
  static const std::vector<HotKey> keys = {
      {.Reminder = "[Alt-D]=Drop to DOS", .ReminderGap = 1, .Handler = DropToDos,
       .Keys = {AltLetter('d')}},
      {.Reminder = "[F10]=Return to WILDCAT", .ReminderGap = 3, .Handler = SysopReturn,
       .FunctionKey = 10},
      {.Reminder = "[F7]=Chat On", .ReminderGap = 2, .Handler = SysopChat, .Armed = HasCaller,
       .FunctionKey = 7},
      {.Handler = MoreTime, .Keys = {kKeyUp}},
      {.Handler = LessTime, .Keys = {kKeyDown}},
  };
  return keys;
}

void ArmHotKeys(Visit& v) {
  Keyboard& keyboard = v.io.keyboard;
  Visit* visit = &v;
  for (const HotKey& key : HotKeys()) {
    const bool armed = key.Armed == nullptr || key.Armed(v);
    auto handler = [visit, run = key.Handler] { run(*visit); };
    for (const PcKey& k : key.Keys) {
      keyboard.Arm(keyboard.DefineTrap(k, handler), armed);
    }
    if (key.FunctionKey != 0) {
      keyboard.Arm(keyboard.TrapFunctionKey(key.FunctionKey, handler), armed);
    }
  }
  // F8 stays untrapped and types ESC, which ends a chat.
  keyboard.SetFunctionKeyText(8, std::string(1, kEscape));
}

void CheckPoint(Visit& v) {
  if (!MayInterrupt(v.call.Phase)) return;
  if (v.clock.NoticeUntil >= 0 && SecondsOfDay(v) >= v.clock.NoticeUntil) {
    v.clock.NoticeUntil = -1;
    DrawHotKeyReminder(v);
  }
  v.io.keyboard.RunPendingTraps();
}

}  // namespace tc
