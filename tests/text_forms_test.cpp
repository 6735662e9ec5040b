#include "door/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/failure.h"

namespace tc {
namespace {

struct NumberTextCase {
  float value;
  const char* text;
};

TEST(NumberText, FormsOfTheExamples) {
  const NumberTextCase cases[] = {
      {0, " 0"},           {-5, "-5"},
      {5, " 5"},           {-1, "-1"},
      {9999, " 9999"},     {.5f, " .5"},
      {2.5f, " 2.5"},      {1e6f, " 1000000"},
      {1e7f, " 1E+07"},    {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"}, {12345678.0f, " 1.234568E+07"},
      {16777217.0f, " 1.677722E+07"}, {-2.5f, "-2.5"},
      {0.1f, " .1"},       {-3, "-3"},
      {100, " 100"},       {1234567, " 1234567"},
      {0.0025f, " .0025"}, {-150.0f, "-150"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, PrintedAndWrittenForms) {
  EXPECT_EQ(PrintedNumber(52), " 52 ");
  EXPECT_EQ(PrintedNumber(-1), "-1 ");
  EXPECT_EQ(WrittenNumber(-1), "-1");
  EXPECT_EQ(WrittenNumber(9999), "9999");
  EXPECT_EQ(WrittenText(" "), "\" \"");
}

struct NumberValueCase {
  const char* text;
  float value;
};

TEST(NumberValue, ReadsAsTheFormSays) {
  const NumberValueCase cases[] = {
      {"999", 999},        {" 30", 30},        {"12abc", 12},     {"&H3F8", 1016},
      {"&O17", 15},        {"", 0},            {"2400", 2400},    {"19200 baud", 19200},
      {"1.5D2", 150},      {"-2.5E-3", -0.0025f}, {"007", 7},     {"\t\n 8", 8},
      {"abc", 0},          {"-", 0},           {".5", 0.5f},      {"1e", 1},
      {"&h3ec", 1004},     {"+4", 4},          {"7.5", 7.5f},     {"1E99", 3.4028235e38f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(NumberValue(c.text), c.value) << c.text;
  EXPECT_EQ(NumberLength("5x"), 1u);
  EXPECT_EQ(NumberLength("  12 "), 4u);
  EXPECT_EQ(NumberLength("x5"), 0u);
}

// A number is kept exactly when its single-precision value, in the game file's written form,
// stands for the value typed: the plain and exponent forms both, but nothing that rounds.
TEST(NumberKeptExactly, OnlyWhatSinglePrecisionAndTheWrittenFormHold) {
  const struct {
    const char* text;
    bool exact;
  } cases[] = {
      {"9999999", true},      {"&H98967F", true},    {"1E+07", true},     {"10000000", true},
      {".5", true},           {"0.1", true},         {"-1", true},        {"007", true},
      {"", true},             {"abc", true},         {"16777216", false},  {"2.5E-03", true},
      {"12345678", false},    {"16777217", false},   {"&H1000001", false}, {"99999999", false},
      {"1.23456789", false},  {"9999999.5", false},  {"1E39", false},     {"-12345678", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberKeptExactly(c.text), c.exact) << c.text;
}

std::vector<std::string> Lines(const std::string& bytes) {
  StringReader in(bytes);
  std::vector<std::string> lines;
  while (!in.AtEnd()) lines.push_back(ReadWholeLine(in));
  return lines;
}

TEST(WholeLineInput, EveryLineEndAndNul) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\rb\r"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines(std::string("x\0y\r\n", 5)), (V{"xy"}));
  EXPECT_EQ(Lines(" a, \"b\"\r\n"), (V{" a, \"b\""}));
  EXPECT_EQ(Lines(""), V{});
}

TEST(WholeLineInput, PastTheEndFailsWith62) {
  StringReader in("one\r\n");
  EXPECT_EQ(ReadWholeLine(in), "one");
  try {
    ReadWholeLine(in);
    FAIL();
  } catch (const PlatformFailure& f) {
    EXPECT_EQ(f.code(), 62);
  }
}

TEST(ItemInput, QuotedAndUnquotedItems) {
  StringReader in("5\r\n-1\r\n\"a, b\"\r\n\" \"\r\n plain text  \r\n\"x\" ,next\r\n100\n\"lf\"\n");
  EXPECT_FLOAT_EQ(NumberValue(ReadNumberItemText(in)), 5);
  EXPECT_FLOAT_EQ(NumberValue(ReadNumberItemText(in)), -1);
  EXPECT_EQ(ReadTextItem(in), "a, b");
  EXPECT_EQ(ReadTextItem(in), " ");
  EXPECT_EQ(ReadTextItem(in), "plain text");
  EXPECT_EQ(ReadTextItem(in), "x");
  EXPECT_EQ(ReadTextItem(in), "next");
  EXPECT_FLOAT_EQ(NumberValue(ReadNumberItemText(in)), 100);
  EXPECT_EQ(ReadTextItem(in), "lf");
  EXPECT_THROW(ReadTextItem(in), PlatformFailure);
}

TEST(ItemInput, QuotedItemHoldsLineEnds) {
  StringReader in("\"two\r\nlines\"\r\n7\r\n");
  EXPECT_EQ(ReadTextItem(in), "two\r\nlines");
  EXPECT_FLOAT_EQ(NumberValue(ReadNumberItemText(in)), 7);
}

TEST(CommandTail, BlanksAndCase) {
  const char* a1[] = {"tumblecrest", "  local"};
  EXPECT_EQ(CommandTail(2, a1), "LOCAL");
  const char* a2[] = {"tumblecrest", "Local", "Test"};
  EXPECT_EQ(CommandTail(3, a2), "LOCAL TEST");
  EXPECT_EQ(CommandLineText(3, a2), "Local Test");
  const char* a3[] = {"tumblecrest", "LOCAL "};
  EXPECT_EQ(CommandTail(2, a3), "LOCAL ");
  const char* a4[] = {"tumblecrest"};
  EXPECT_EQ(CommandTail(1, a4), "");
  const char* a5[] = {"tumblecrest", "/bbs/Node1.cfg"};
  EXPECT_EQ(CommandTail(2, a5), "/BBS/NODE1.CFG");
  EXPECT_EQ(UpperCase("a\x84z"), "A\x84Z");
}

}  // namespace
}  // namespace tc
