// Trapped keys: which presses a trap takes, what reaches the poll instead, and how handlers
// nest while one of them runs.
#include "platform/terminal/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tc {
namespace {

class QueuedKeys : public KeySource {
 public:
  std::optional<KeyEvent> Read() override {
    if (keys.empty()) return std::nullopt;
    KeyEvent k = keys.front();
    keys.pop_front();
    return k;
  }
  int Fd() const override { return -1; }
  std::deque<KeyEvent> keys;
};

std::string TwoBytes(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct KeyboardTest : testing::Test {
  QueuedKeys source;
  Keyboard keyboard{source};
  std::vector<std::string> events;

  Keyboard::TrapId Trap(uint8_t shift, uint8_t scan, const std::string& name) {
    const auto id = keyboard.DefineTrap(PcKey{.Name = "", .Scan = scan, .Shift = shift},
                                        [this, name] { events.push_back(name); });
    keyboard.Arm(id, true);
    return id;
  }
};

TEST_F(KeyboardTest, AShiftStateMatchesOnlyExactly) {
  Trap(8, 32, "alt-d");
  Trap(128, 72, "up");
  struct Case {
    uint8_t shift, scan;
    bool trapped;
  };
  const Case cases[] = {
      {8, 32, true},    {72, 32, false},   // Alt-D with Caps Lock on
      {40, 32, false},  {11, 32, false},   // with Num Lock; with Shift
      {128, 72, true},  {160, 72, false},  // grey Up, and with Num Lock
      {0, 72, false},   {128, 80, false},  // keypad 8; another scan code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.shift) << "/" << int(c.scan));
    events.clear();
    source.keys.push_back(KeyEvent::Extended(c.scan, c.shift));
    EXPECT_EQ(keyboard.Poll(), c.trapped ? "" : TwoBytes(c.scan));
    keyboard.RunPendingTraps();
    EXPECT_EQ(events.size(), c.trapped ? 1u : 0u);
  }
}

TEST_F(KeyboardTest, AnUnarmedTrapPassesTheKeyThrough) {
  const auto id = Trap(8, 32, "alt-d");
  keyboard.Arm(id, false);
  source.keys.push_back(KeyEvent::Extended(32, 8));
  EXPECT_EQ(keyboard.Poll(), TwoBytes(32));
  keyboard.Arm(id, true);
  source.keys.push_back(KeyEvent::Extended(32, 8));
  EXPECT_EQ(keyboard.Poll(), "");
  keyboard.RunPendingTraps();
  EXPECT_EQ(events, std::vector<std::string>{"alt-d"});
}

TEST_F(KeyboardTest, FunctionKeysTrappedOrCarryingText) {
  const auto f10 = keyboard.TrapFunctionKey(10, [this] { events.push_back("f10"); });
  keyboard.Arm(f10, true);
  keyboard.SetFunctionKeyText(8, "\x1b");
  for (int n : {8, 9, 10}) source.keys.push_back(KeyEvent::Function(n));
  source.keys.push_back(KeyEvent::Char('x'));
  EXPECT_EQ(keyboard.Poll(), "\x1b");        // F8 as typed ESC
  EXPECT_EQ(keyboard.Poll(), TwoBytes(67));  // F9 has no text
  EXPECT_EQ(keyboard.Poll(), "x");           // F10 never reaches the poll
  EXPECT_EQ(keyboard.Poll(), "");
  keyboard.RunPendingTraps();
  EXPECT_EQ(events, std::vector<std::string>{"f10"});
}

TEST_F(KeyboardTest, TrappedKeysRunInTheOrderPressed) {
  Trap(128, 72, "up");
  Trap(128, 80, "down");
  source.keys = {KeyEvent::Extended(80, 128), KeyEvent::Char('a'), KeyEvent::Extended(72, 128),
                 KeyEvent::Extended(80, 128)};
  keyboard.RunPendingTraps();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down"}));
  EXPECT_EQ(keyboard.Poll(), "a");  // typed keys wait for the poll
}

// A check point inside a handler: the handler's own key is held and served after it returns;
// another hot key runs inside it.
TEST_F(KeyboardTest, HandlersNestButNeverRunInsideThemselves) {
  int depth = 0;
  bool pressed_again = false;
  const auto shell = keyboard.DefineTrap(AltLetter('d'), [&] {
    events.push_back("shell " + std::to_string(++depth));
    if (!pressed_again) {
      pressed_again = true;
      source.keys.push_back(KeyEvent::Extended(32, 8));     // its own key again
      source.keys.push_back(KeyEvent::Extended(72, 128));   // and another hot key
      keyboard.RunPendingTraps();
    }
    events.push_back("shell done");
    --depth;
  });
  keyboard.Arm(shell, true);
  Trap(128, 72, "up");
  source.keys.push_back(KeyEvent::Extended(32, 8));
  keyboard.RunPendingTraps();
  EXPECT_EQ(events, (std::vector<std::string>{"shell 1", "up", "shell done", "shell 1",
                                              "shell done"}));
}

TEST_F(KeyboardTest, AHandlerThatEndsTheVisitLeavesItsTrapUsable) {
  struct Ended {};
  int runs = 0;
  const auto f10 = keyboard.TrapFunctionKey(10, [&] {
    ++runs;
    throw Ended{};
  });
  keyboard.Arm(f10, true);
  source.keys.push_back(KeyEvent::Function(10));
  EXPECT_THROW(keyboard.RunPendingTraps(), Ended);
  source.keys.push_back(KeyEvent::Function(10));
  EXPECT_THROW(keyboard.RunPendingTraps(), Ended);
  EXPECT_EQ(runs, 2);
}

// A source with a descriptor is read only when a wait has found it ready, so that the check
// points between waits cost no system call.
TEST(KeyboardReadiness, ASourceWithADescriptorIsReadOnlyAfterAWaitFoundIt) {
  struct CountedKeys : QueuedKeys {
    std::optional<KeyEvent> Read() override {
      ++reads;
      return QueuedKeys::Read();
    }
    int Fd() const override { return 7; }
    int reads = 0;
  } source;
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.Poll(), "");  // the first look reads
  const int first = source.reads;
  source.keys.push_back(KeyEvent::Char('a'));
  keyboard.RunPendingTraps();
  EXPECT_EQ(keyboard.Poll(), "");
  EXPECT_EQ(source.reads, first) << "looked without a wait having found keys";
  keyboard.NoteReady();
  EXPECT_EQ(keyboard.Poll(), "a");
  EXPECT_GT(source.reads, first);
}

}  // namespace
}  // namespace tc
