// The drop files other than DOOR32.SYS through the README's start script, given the file's own
// name as a host gives it: a winning visit through CHAIN.TXT and through DORINFO1.DEF, the
// caller on the terminal the host runs the door on (the port map's COM1 as the README's recipe
// sets it), and --check on every sample the hosts write.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/hosts_door32.h"

namespace tc::e2e {
namespace {

std::string Sample(const std::string& name) {
  std::ifstream in(std::string(TC_SAMPLES_DIR) + "/formats/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The sample with its lines `line` (from 1) replaced.
std::string WithLines(const std::string& sample,
                      const std::vector<std::pair<int, std::string>>& lines) {
  std::vector<std::string> all;
  std::istringstream in(Sample(sample));
  for (std::string line; std::getline(in, line);) all.push_back(line);
  for (const auto& [number, text] : lines) all[number - 1] = text;
  std::string bytes;
  for (const std::string& line : all) bytes += line + "\n";
  return bytes;
}

struct Won {
  const char* name;
  const char* drop_name;
  std::vector<std::pair<int, std::string>> caller_lines;  // of the Synchronet sample
};

class FormatHost : public Door32Host, public ::testing::WithParamInterface<Won> {
 protected:
  // The start script with a line added before the door starts.
  void AddToScript(const std::string& line) {
    std::string script = *dir_.Read("tumblecrest.sh");
    const size_t exec = script.find("\nexec ");
    ASSERT_NE(exec, std::string::npos);
    script.insert(exec + 1, line + "\n");
    dir_.Write("tumblecrest.sh", script);
  }
};

TEST_P(FormatHost, WinningVisitOnTheCallersTerminal) {
  const Won& w = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(
      WithLines(std::string("synchronet-joe-") + w.drop_name, w.caller_lines), "3", w.drop_name));
  ASSERT_NO_FATAL_FAILURE(AddToScript("export TUMBLECREST_COM1=stdio"));
  PtyProgram& door = StartOnTerminal();
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  door.Type("c\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, [&](std::string_view keys) { door.Type(keys); }));
  EXPECT_TRUE(Exits(door.child(), 0));
  WinRecorded();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatHost,
    ::testing::Values(Won{"ChainTxt", "CHAIN.TXT", {{2, "Joe Caller"}}},
                      Won{"Dorinfo1Def", "DORINFO1.DEF", {{7, "Joe"}, {8, "Caller"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --check on a host's sample, under its own name: the format by the name, the caller, minutes,
// rate and place it reads; a binary file refused with the text file to use.
struct Checked {
  const char* name;  // of the case
  const char* sample;
  const char* drop_name;
  std::vector<std::string> says;
};

void PrintTo(const Won& w, std::ostream* out) { *out << w.name; }
void PrintTo(const Checked& c, std::ostream* out) { *out << c.name; }

class FormatCheck : public Door32Host, public ::testing::WithParamInterface<Checked> {};

TEST_P(FormatCheck, SaysWhatTheVisitReads) {
  const Checked& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Sample(c.sample), "3", c.drop_name));
  std::string script = *dir_.Read("tumblecrest.sh");
  script.insert(script.find("--drop-file"), "--check ");
  dir_.Write("tumblecrest.sh", script);
  PtyProgram& door = StartOnTerminal();
  // The whole report: up to the end of the terminal's output, once the program has ended.
  ASSERT_TRUE(Until([&] { return door.child().Reap() && !door.terminal().live(); },
                    "the end of --check"));
  std::string report = door.terminal().got();
  std::erase(report, '\r');
  for (const std::string& line : c.says)
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

constexpr const char* kJoe = "  caller Joe Drop, 238 minutes, rate 38400, remote";
constexpr const char* kJOE = "  caller JOE DROP, 238 minutes, rate 38400, remote";
constexpr const char* kChain = "  caller JOE DROP, 238 minutes (line 16 holds seconds: 143";

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatCheck,
    ::testing::Values(
        Checked{"ChainTxt",
                "synchronet-joe-CHAIN.TXT",
                "CHAIN.TXT",
                {"CHAIN.TXT (by its name), LF line ends, 30 lines", kChain,
                 "Caller's line: \"1\" (line 21), COM1 through"}},
        Checked{"ChainTxtCrLf",
                "synchronet-joe-crlf-CHAIN.TXT",
                "chain.txt",
                {"CHAIN.TXT (by its name), CR LF line ends, 30 lines", kChain}},
        Checked{"Dorinfo1Def",
                "synchronet-joe-DORINFO1.DEF",
                "DORINFO1.DEF",
                {"DORINFOn.DEF (by its name), LF line ends, 12 lines", kJOE}},
        Checked{"Dorinfo3Def",
                "synchronet-joe-crlf-DORINFO1.DEF",
                "dorinfo3.def",
                {"DORINFOn.DEF (by its name), CR LF line ends, 12 lines", kJOE}},
        Checked{"SfdoorsDat",
                "synchronet-joe-SFDOORS.DAT",
                "SFDOORS.DAT",
                {"SFDOORS.DAT (by its name), LF line ends, 32 lines", kJoe}},
        Checked{"DoorfileSr",
                "synchronet-joe-DOORFILE.SR",
                "DOORFILE.SR",
                {"DOORFILE.SR (by its name), LF line ends, 8 lines", kJoe}},
        Checked{
            "TribbsSys",
            "synchronet-joe-TRIBBS.SYS",
            "tribbs.sys",
            {"TRIBBS.SYS (by its name), LF line ends, 19 lines", kJoe + std::string(", node 1")}},
        Checked{"DoorSys",
                "synchronet-joe-DOOR.SYS",
                "door.sys",
                {"DOOR.SYS (by its name), LF line ends", kJoe}},
        Checked{"ExitinfoBbs",
                "synchronet-joe-EXITINFO.BBS",
                "EXITINFO.BBS",
                {"EXITINFO.BBS is a binary drop file: the door reads DORINFO1.DEF, the text file "
                 "the host writes beside it (by its name), not read",
                 "a visit would end in the error report: error 54"}},
        Checked{"PcboardSys",
                "synchronet-joe-PCBOARD.SYS",
                "pcboard.sys",
                {"PCBOARD.SYS is a binary drop file: the door reads DOOR.SYS",
                 "a visit would end in the error report: error 54"}},
        Checked{"BinaryUnderATextName",
                "synchronet-joe-EXITINFO.BBS",
                "DORINFO1.DEF",
                {"a binary file (a NUL byte on line 1), but a DORINFOn.DEF is text"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tc::e2e
