// The caller's character set: the setting, the UTF-8 decoder, the CP437 transcoder, the
// cursor-position report and the probe that chooses for auto, on the fake line.
#include "door/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system/failure.h"
#include "support/door_helpers.h"
#include "support/scoped_env.h"

namespace tc {
namespace {

std::string Decoded(const std::string& bytes) {
  Utf8Decoder decoder;
  std::string out;
  for (char c : bytes) decoder.Take(static_cast<uint8_t>(c), out);
  return out;
}

TEST(Utf8Decoder, TurnsWhatTheCallerTypesIntoCp437) {
  struct Case {
    const char* name;
    std::string typed, door_reads;
  } cases[] = {
      {"ascii and escapes as they are", "ab\x1b[A\r", "ab\x1b[A\r"},
      {"e acute", "\xC3\xA9", "\x82"},
      {"a frame glyph", "\xE2\x95\x90", "\xCD"},
      {"no-break space", "\xC2\xA0", "\xFF"},
      {"a character CP437 lacks",
       "\xE2\x82\xAC"
       "x",
       "?x"},
      {"a four-byte character", "\xF0\x9F\x98\x80", "?"},
      {"a glyph CP437 keeps among control codes", "\xE2\x98\xBA", "?"},
      {"overlong",
       "\xC0\xAF"
       "\xE0\x80\xAF",
       "???"},
      {"a surrogate", "\xED\xA0\x80", "?"},
      {"a lone continuation byte",
       "\x80"
       "a",
       "?a"},
      {"cut short by ascii",
       "\xC3"
       "a",
       "?a"},
      {"cut short by a new sequence",
       "\xE2\x95"
       "\xC3\xA9",
       "?\x82"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.typed), c.door_reads) << c.name;
}

TEST(Utf8Decoder, ASequenceSplitBetweenReadsIsOnlyState) {
  Utf8Decoder decoder;
  std::string out;
  decoder.Take(0xE2, out);
  decoder.Take(0x95, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Take(0x90, out);
  EXPECT_EQ(out, "\xCD");
  EXPECT_FALSE(decoder.Pending());
}

TEST(Cp437AsUtf8, SendsEveryByteAbove127AsItsCharacterAndAnsiAsItIs) {
  EXPECT_EQ(Cp437AsUtf8("\x1b[1;37mA\xCD\x82\xB2\r\n\f"),
            "\x1b[1;37mA\xE2\x95\x90\xC3\xA9\xE2\x96\x93\r\n\f");
  // Every byte above 127 goes back to itself through the decoder.
  for (int b = 128; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Decoded(Cp437AsUtf8(one)), one) << b;
  }
}

TEST(PositionReport, FoundWholeAmongKeys) {
  struct Case {
    std::string bytes;
    bool found;
    size_t at;
    int column;
  } cases[] = {
      {"\x1b[12;2R", true, 0, 2},   {"ab\x1b[1;40Rc", true, 2, 40}, {"\x1b[A\x1b[3;4R", true, 3, 4},
      {"\x1b[12;2", false, 0, 0},   {"\x1b[;2R", false, 0, 0},      {"\x1b[2R", false, 0, 0},
      {"\x1b[1;2;3R", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto report = FindPositionReport(c.bytes);
    ASSERT_EQ(report.has_value(), c.found) << c.bytes.substr(1);
    if (!c.found) continue;
    EXPECT_EQ(report->at, c.at);
    EXPECT_EQ(report->column, c.column);
  }
}

TEST(CharsetSetting, ReadFromTheSettings) {
  Settings s;
  EXPECT_EQ(CharsetOf(s), CharsetSetting::kAuto);
  for (auto setting : {CharsetSetting::kCp437, CharsetSetting::kUtf8, CharsetSetting::kAuto}) {
    s[SettingId::kCharset] = CharsetName(setting);
    EXPECT_EQ(CharsetOf(s), setting);
  }
  s[SettingId::kCharset] = "UTF-8";
  try {
    CharsetOf(s);
    FAIL() << "a bad value taken";
  } catch (const PlatformFailure& f) {
    EXPECT_EQ(f.code(), 64);
    EXPECT_STREQ(f.what(), "TUMBLECREST_CHARSET is \"UTF-8\": it must be cp437, utf8 or auto");
  }
}

// The fake line with a descriptor, so that the door may wait on it (the fake waiter polls
// nothing).
class WaitableLine : public Line {
 public:
  explicit WaitableLine(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {}
  void Send(std::string_view bytes) override { inner_->Send(bytes); }
  size_t Waiting() override { return inner_->Waiting(); }
  uint8_t ReadByte() override { return inner_->ReadByte(); }
  int Fd() const override { return 1000; }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<Line> inner_;
};

std::string ReadAll(Line& line) {
  std::string s;
  while (line.Waiting() > 0) s += static_cast<char>(line.ReadByte());
  return s;
}

// The bytes the fake line got since the last look: the probe and the transcoder work at the
// line's edge, below the door's model of the caller's screen.
std::string TakeWritten(test::DoorKit& door, size_t& taken) {
  const std::string& all = door.links.written;
  std::string s = taken < all.size() ? all.substr(taken) : std::string();
  taken = all.size();
  return s;
}

TEST(CharsetProbe, ChoosesByTheColumnAndKeepsTheKeysTypedMeanwhile) {
  struct Case {
    const char* name;
    std::string answer;  // typed 50 ms after the request, between two keys; empty: none
    std::string erase;   // what blanks the probe's marks
    bool utf8;
    long waited_ms;
  } cases[] = {
      {"one column", "\x1b[7;2R", "\r \r", true, 50},
      {"three columns", "\x1b[7;4R", "\r   \r", false, 50},
      {"no answer", "", "\r        \r", false, 1000},
  };
  for (const Case& c : cases) {
    test::DoorKit door;
    Visit& v = door.visit;
    v.line = std::make_unique<WaitableLine>(std::move(v.line));
    const long start = door.clock.Ms();
    const std::string typed = "\xC3\xA9" + c.answer + "c";
    door.links.CallerTypes(typed, start + 50);
    size_t taken = door.links.written.size();
    SetUpCallerCharset(v, CharsetSetting::kAuto);
    EXPECT_EQ(door.clock.Ms() - start, c.waited_ms) << c.name;
    EXPECT_EQ(TakeWritten(door, taken), "\r\xE2\x95\x90\x1b[6n" + c.erase) << c.name;
    if (c.answer.empty()) door.clock.Advance(100);
    EXPECT_EQ(ReadAll(*v.line), c.utf8 ? "\x82"
                                         "c"
                                       : "\xC3\xA9"
                                         "c")
        << c.name;
    v.line->Send("\xCD");
    EXPECT_EQ(TakeWritten(door, taken), c.utf8 ? "\xE2\x95\x90" : "\xCD") << c.name;
  }
}

TEST(CharsetProbe, Cp437AndUtf8AskNothing) {
  for (auto setting : {CharsetSetting::kCp437, CharsetSetting::kUtf8}) {
    test::DoorKit door;
    Visit& v = door.visit;
    v.line = std::make_unique<WaitableLine>(std::move(v.line));
    size_t taken = door.links.written.size();
    door.links.CallerTypes("\xC3\xA9");
    SetUpCallerCharset(v, setting);
    v.line->Send("\xCD");
    const bool utf8 = setting == CharsetSetting::kUtf8;
    EXPECT_EQ(TakeWritten(door, taken), utf8 ? "\xE2\x95\x90" : "\xCD");
    EXPECT_EQ(ReadAll(*v.line), utf8 ? "\x82" : "\xC3\xA9");
  }
}

}  // namespace
}  // namespace tc
