// Start-up failures of the real binary: each ends in the error report on the sysop's console,
// one line in krobe.err and a non-zero exit status, before any visit starts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/support/door_test.h"

namespace tc::e2e {
namespace {

constexpr const char* kMoment = "2026-12-22 21:04:33";
constexpr const char* kNotify = "Please notify SYSOP: Pgm failure in The Tumblecrest";

struct StartFailure {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const DoorDir&)> files;
  std::string before;      // a line shown before the report, if any
  std::string first_line;  // the report's first line for the code, if any
  int code;
};

std::string Cfg() { return KrobeCfg{}.Text(); }

const StartFailure kFailures[] = {
    {"MissingConfig", {"LOCAL"}, [](const DoorDir&) {}, "", "File not found", 53},
    {"SevenLineConfig",
     {"LOCAL"},
     [](const DoorDir& d) {
       auto lines = KrobeCfg{}.Lines();
       lines.pop_back();
       d.Write("krobe.cfg", CrLfLines(lines));
       d.Write("krobe.err", "an earlier failure\r\n");
     },
     "",
     "",
     62},
    {"EmptyCommandLine",
     {},
     [](const DoorDir& d) { d.Write("krobe.cfg", Cfg()); },
     "Invalid comand line parameters.",
     "",
     52},
    {"LocalWithTrailingBlank",
     {"LOCAL "},
     [](const DoorDir& d) { d.Write("krobe.cfg", Cfg()); },
     "",
     "File not found",
     53},
    {"MissingDropFile",
     {"NODE1.CFG"},
     [](const DoorDir& d) {
       d.Write("krobe.cfg", Cfg());
       d.Write("NODE1.CFG", Cfg());
       d.Write("comb.dat", CombDat{}.Text());
     },
     "",
     "File not found",
     53},
};

class StartupFailure : public DoorTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartupFailure, ReportsOnTheConsoleAndInTheErrorFile) {
  const StartFailure& f = GetParam();
  f.files(dir_);
  std::string earlier = dir_.Read("krobe.err").value_or("");
  Start(f.args, kMoment);

  std::string code = std::to_string(f.code);
  std::string error_line = "Error  " + code + " in line  0";
  std::string closing =
      Rep(174, 1) + " Closing Tumblecrest and Returning to BBS -- Please Wait " + Rep(175, 1);
  ASSERT_TRUE(OnConsole(closing));
  EXPECT_TRUE(Exits(1));

  // The report's lines in order: [first line], notify, error, empty, closing (white).
  auto notify_row = console().Find(kNotify);
  ASSERT_TRUE(notify_row) << door().Dump();
  int r = *notify_row;
  EXPECT_EQ(console().Text(r + 1, 1, static_cast<int>(error_line.size()) + 1), error_line + " ")
      << door().Dump();
  EXPECT_EQ(console().Row(r + 2), std::string(80, ' ')) << door().Dump();
  EXPECT_EQ(U(console().Text(r + 3, 1, static_cast<int>(closing.size()))), U(closing))
      << door().Dump();
  EXPECT_TRUE(console().ColoredAt(r + 3, 1, static_cast<int>(closing.size()), 15)) << door().Dump();
  if (!f.first_line.empty()) {
    EXPECT_EQ(console().Text(r - 1, 1, static_cast<int>(f.first_line.size())), f.first_line)
        << door().Dump();
  } else {
    EXPECT_FALSE(console().Shows("File not found")) << door().Dump();
  }
  if (!f.before.empty()) {
    auto before_row = console().Find(f.before);
    ASSERT_TRUE(before_row) << door().Dump();
    EXPECT_LT(*before_row, r) << door().Dump();
  }

  EXPECT_EQ(dir_.Read("krobe.err").value_or("<missing>"),
            earlier + "The Tumblecrest ERROR " + code + " at line 0 on 12-22-2026 at 21:04:33\r\n");
  EXPECT_FALSE(dir_.Exists("krobe.log"));
}

INSTANTIATE_TEST_SUITE_P(Visit, StartupFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e

namespace tc::e2e {
namespace {

class StartupVisit : public DoorTest {};

// The BBS names the node's configuration file as it is spelt on disk, in lower case here, and
// its DOOR.SYS marks a caller at the console: a local visit with the drop file's name and minutes.
TEST_F(StartupVisit, NamedConfigFileIsOpenedAsTypedAndComZeroIsLocal) {
  WriteFiles();
  dir_.Write("node1.cfg", KrobeCfg{}.Text());
  DoorSys drop;
  drop.port = "COM0:";
  dir_.Write("DOOR.SYS", drop.Text());
  Start({"node1.cfg"}, kMoment);
  ASSERT_TRUE(OnConsole("Selection----->"));
  // A screen is drawn in one refresh, top to bottom: the bar may come a read after the prompt.
  EXPECT_TRUE(Until([&] { return console().Text(24, 76, 4) == " 44 "; }, "the status bar"));
  EXPECT_TRUE(console().Shows("To play the Tumblecrest you must have COLOR turned on in"));
  EXPECT_EQ(console().Text(24, 2, 10), "Joe Caller") << door().Dump();
  EXPECT_EQ(console().Text(24, 60, 7), "(Local)") << door().Dump();
  EXPECT_EQ(console().Text(24, 76, 4), " 44 ") << door().Dump();
  EXPECT_FALSE(dir_.Exists("krobe.err"));
}

}  // namespace
}  // namespace tc::e2e
