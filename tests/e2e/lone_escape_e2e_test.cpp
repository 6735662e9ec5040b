// The caller's ESC on its own, on the real binary over the serial line at the intro's prompt:
// when its next byte is more than a second in coming the ESC is dropped and what the caller
// types next is ordinary keys, echoed and answered; a key sequence that comes whole is still
// dropped whole. The door runs on the real clock here, and the pause is the caller's own.
#include <gtest/gtest.h>

#include <string>

#include "e2e/support/door_test.h"
#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

struct EscapeCase {
  const char* name;
  const char* first;  // sent at once
  bool pause;         // then 1.5 s without a byte
  const char* then;   // typed next, a key at a time; its answer quits
  const char* echo;   // what the caller sees after the prompt
};

constexpr EscapeCase kCases[] = {
    {"LoneEscapeThenQuit", "\x1b", true, "Q\r", "Q"},
    // Without the pause the O would begin a key sequence and take the next key with it.
    {"LoneEscapeThenO", "\x1b", true, "O\bQ\r", "O\b \bQ"},
    {"WholeArrowKeyThenQuit", "\x1b[A", false, "Q\r", "Q"},
};

class LoneEscape : public DoorTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(LoneEscape, IsAKeyAfterAMoment) {
  const EscapeCase& c = GetParam();
  WriteFiles();
  StartRemote();
  ASSERT_TRUE(OnCaller(kIntroPrompt));
  door().CallerSends(c.first);
  if (c.pause) door().PumpFor(Ms(1500));
  // A key at a time, each once its echo is back: keys typed together are drawn as their sum.
  const std::string then = c.then;
  for (size_t i = 0; i + 1 < then.size(); ++i) {
    const size_t before = caller().Raw().size();
    door().CallerSends(then.substr(i, 1));
    ASSERT_TRUE(Until([&] { return caller().Raw().size() > before; }, "the echo"));
  }
  door().CallerSends(then.substr(then.size() - 1));
  ASSERT_TRUE(OnCaller(kPause));
  const std::string& raw = caller().Raw();
  const size_t prompt = raw.find(kIntroPrompt);
  ASSERT_NE(prompt, std::string::npos);
  const size_t echo = prompt + std::string(kIntroPrompt).size();
  EXPECT_EQ(raw.substr(echo, raw.find("\r\n", echo) - echo), c.echo) << door().Dump();
  door().CallerSends("\r");
  EXPECT_TRUE(Exits(0));
  EXPECT_TRUE(caller().Shows("Closing Door and Returning you to Wildcat!"));
}

INSTANTIATE_TEST_SUITE_P(Caller, LoneEscape, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e
