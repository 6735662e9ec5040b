#include "platform/terminal/keyboard.h"

namespace tc {

Keyboard::TrapId Keyboard::DefineTrap(const PcKey& key, Handler handler) {
  traps_.push_back(Trap{false, key.Shift, key.Scan, std::move(handler)});
  return static_cast<TrapId>(traps_.size() - 1);
}

Keyboard::TrapId Keyboard::TrapFunctionKey(int n, Handler handler) {
  traps_.push_back(
      Trap{true, kShiftNone, static_cast<uint8_t>(kFunctionKeyScan + n), std::move(handler)});
  return static_cast<TrapId>(traps_.size() - 1);
}

void Keyboard::Arm(TrapId id, bool armed) { traps_.at(id).armed = armed; }

void Keyboard::SetFunctionKeyText(int n, std::string text) {
  function_texts_.at(n) = std::move(text);
}

std::optional<Keyboard::TrapId> Keyboard::Match(const KeyEvent& key) const {
  if (!key.extended) return std::nullopt;
  for (size_t i = 0; i < traps_.size(); ++i) {
    const Trap& t = traps_[i];
    if (!t.armed || t.scan != key.code) continue;
    if (t.function_key || t.shift == key.shift) return static_cast<TrapId>(i);
  }
  return std::nullopt;
}

void Keyboard::Pump() {
  if (gated_ && !ready_) return;
  ready_ = false;
  while (auto key = source_.Read()) {
    if (auto id = Match(*key)) {
      pending_.push_back(*id);
      continue;
    }
    if (!key->extended) {
      typed_.push_back(std::string(1, static_cast<char>(key->code)));
      continue;
    }
    const int fn = key->code - kFunctionKeyScan;
    if (key->shift == kShiftNone && fn >= 1 && fn <= 10 && !function_texts_[fn].empty()) {
      for (char c : function_texts_[fn]) typed_.push_back(std::string(1, c));
      continue;
    }
    typed_.push_back(std::string{'\0', static_cast<char>(key->code)});
  }
}

std::string Keyboard::Poll() {
  Pump();
  if (typed_.empty()) return {};
  std::string key = std::move(typed_.front());
  typed_.pop_front();
  return key;
}

void Keyboard::RunPendingTraps() {
  Pump();
  for (size_t i = 0; i < pending_.size();) {
    const TrapId id = pending_[i];
    if (traps_[id].running) {
      ++i;  // held until its own handler has returned
      continue;
    }
    pending_.erase(pending_.begin() + static_cast<long>(i));
    // By index: a handler may define traps, which moves the vector. The flag is cleared also
    // when the handler ends the visit by throwing.
    struct Running {
      std::vector<Trap>& traps;
      TrapId id;
      Running(std::vector<Trap>& t, TrapId i) : traps(t), id(i) { traps[id].running = true; }
      ~Running() { traps[id].running = false; }
    } running(traps_, id);
    Handler handler = traps_[id].handler;
    handler();
    i = 0;  // the handler may have served or added presses
  }
}

}  // namespace tc
