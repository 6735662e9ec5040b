// A visit of the game on the fake platform, remote by default: the caller's answers are queued
// on the line, and script steps run each time the door sits idle at a prompt with nothing left
// to read, so a test can look at the screen there and then answer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "door/output.h"
#include "door/text_forms.h"
#include "support/count.h"
#include "support/door_helpers.h"
#include "support/fake_platform.h"

namespace tc::test {

class GameDoor {
 public:
  explicit GameDoor(bool remote = true) : remote_(remote) {
    CallState& call = v.call;
    call.CallerName = "Jane Caller";
    SetStartupTexts(call);
    call.CallDeadline = static_cast<float>(SecondsOfTimeText(door.clock.Now().time) + 3600);
    call.IsLocal = remote ? 0 : 1;
    if (remote) OpenCom1(door);
    door.waiter.on_wait = [this] { Idle(); };
    // The script's steps run at the waits; a step that only looks lets a short time pass.
    door.waiter.longest_sleep_ms = 80;
  }

  // What the answering side types: the caller on a remote visit, the sysop on a local one.
  void Type(const std::string& text) {
    if (remote_) {
      door.links.CallerTypes(text);
    } else {
      door.keys.Type(text);
    }
  }
  // A step for the next time the door waits at a prompt with nothing to read (remote only).
  void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void ThenType(const std::string& text) {
    Then([this, text] { Type(text); });
  }
  bool ScriptDone() const { return steps_.empty(); }

  // Runs `play` until the visit ends; false when it returned instead.
  bool Ends(const std::function<void(Visit&)>& play) {
    try {
      play(v);
    } catch (const VisitEnded&) {
      return true;
    }
    return false;
  }

  std::string Row(int row) const { return door.ScreenRow(row); }
  // Whether some row of the local screen shows `text`.
  bool Shows(const std::string& text) const { return RowWith(door, text) != 0; }
  const Cell& At(int row, int col) const { return door.console.model().At(row, col); }
  // Bytes sent to the caller since the last Take().
  std::string TakeSent() {
    const std::string all = door.links.Sent();
    std::string bytes = taken_ < all.size() ? all.substr(taken_) : std::string();
    taken_ = all.size();
    return bytes;
  }
  std::string Sent() const { return door.links.Sent(); }

  FakeDoor door;
  Visit& v = door.visit;

 private:
  void Idle() {
    if (steps_.empty() || !remote_ || !v.in.TypeAhead.empty() || v.line == nullptr ||
        v.line->Waiting() > 0) {
      return;
    }
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step();
  }

  bool remote_;
  std::deque<std::function<void()>> steps_;
  size_t taken_ = 0;
};

// ESC [ followed by `code`: a control sequence as the caller receives it.
inline std::string Csi(const std::string& code) { return "\x1b[" + code; }

}  // namespace tc::test
