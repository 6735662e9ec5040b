// Every drop file as real hosts write it (tests/fixtures/samples/formats/, Synchronet's for two
// callers), read under its own name and under WWIV's lower-case one; and the malformed ones
// each get their own error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/drop_file.h"
#include "frame/host_format.h"
#include "platform/system/failure.h"
#include "support/scratch_files.h"

namespace tc::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFormats = fs::path(TC_SAMPLES_DIR) / "formats";

// The name the host gives the sample's file: the part after the host, the caller and "crlf-".
std::string HostsName(const std::string& sample) {
  std::string name = sample.substr(sample.find('-', sample.find('-') + 1) + 1);
  if (name.rfind("crlf-", 0) == 0) name = name.substr(5);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Sample {
  const char* file;
  const char* name;
  float minutes;
  const char* rate;
  const char* port;  // "": local
  const char* framing;
};

constexpr const char* k8N1 = ",N,8,1,CS,DS,CD";

const Sample kSamples[] = {
    {"synchronet-joe-CHAIN.TXT", "JOE DROP", 238, "38400", "COM1", k8N1},
    {"synchronet-joe-crlf-CHAIN.TXT", "JOE DROP", 238, "38400", "COM1", k8N1},
    {"synchronet-mary-CHAIN.TXT", "MARY-KATE O'BRIEN-SMYTHE", 359, "38400", "COM1", k8N1},
    {"synchronet-joe-DORINFO1.DEF", "JOE DROP", 238, "38400", "COM1:", k8N1},
    {"synchronet-joe-crlf-DORINFO1.DEF", "JOE DROP", 238, "38400", "COM1:", k8N1},
    {"synchronet-mary-DORINFO1.DEF", "MARY-KATE O'BRIEN-SMYTHE", 359, "38400", "COM1:", k8N1},
    {"synchronet-joe-DOOR.SYS", "Joe Drop", 238, "38400", "COM1:", k8N1},
    {"synchronet-mary-DOOR.SYS", "Mary-Kate O'Brien-Smythe", 359, "38400", "COM1:", k8N1},
    {"synchronet-joe-SFDOORS.DAT", "Joe Drop", 238, "38400", "COM1", k8N1},
    {"synchronet-mary-SFDOORS.DAT", "Mary-Kate O'Brien-Smythe", 359, "38400", "COM1", k8N1},
    {"synchronet-joe-TRIBBS.SYS", "Joe Drop", 238, "38400", "COM1", k8N1},
    {"synchronet-mary-TRIBBS.SYS", "Mary-Kate O'Brien-Smythe", 359, "38400", "COM1", k8N1},
    {"synchronet-joe-DOORFILE.SR", "Joe Drop", 238, "38400", "COM1", k8N1},
    {"synchronet-mary-DOORFILE.SR", "Mary-Kate O'Brien-Smythe", 359, "38400", "COM1", k8N1},
};

// The binary samples, each refused under its name with the text file to use instead.
const char* const kBinarySamples[] = {
    "synchronet-joe-EXITINFO.BBS",
    "synchronet-mary-EXITINFO.BBS",
    "synchronet-joe-PCBOARD.SYS",
    "synchronet-mary-PCBOARD.SYS",
};

// The sample at `path` under the host's name, read as the visit reads it (the name decides the
// format; line 6 names none).
CallRecords ReadUnder(const std::string& sample, const std::string& path) {
  PutFile(path, *FileBytes((kFormats / sample).string()));
  CallRecords r;
  r.config.DropFilePath = path;
  r.config.HostVersion = "0";
  ReadDropFile(r);
  TakeCallerProfile(r);
  return r;
}

TEST(DropFormats, EverySampleGivesTheCallerUnderItsNameInEitherCase) {
  ScratchDir dir;
  std::set<std::string> seen;
  for (const Sample& s : kSamples) {
    seen.insert(s.file);
    for (const std::string& path : {HostsName(s.file), Lower(HostsName(s.file))}) {
      SCOPED_TRACE(std::string(s.file) + " as " + path);
      const CallRecords r = ReadUnder(s.file, path);
      EXPECT_EQ(r.call.CallerName, s.name);
      EXPECT_EQ(r.call.MinutesGranted, s.minutes);
      EXPECT_EQ(r.call.RateText, s.rate);
      EXPECT_EQ(r.call.IsLocal, *s.port == '\0' ? 1 : 0);
      EXPECT_EQ(r.call.PortName, s.port);
      EXPECT_EQ(r.call.LineParams, s.framing);
    }
  }
  for (const char* sample : kBinarySamples) {
    seen.insert(sample);
    const DropFileForm* form = FormNamed(HostsName(sample));
    ASSERT_NE(form, nullptr) << sample;
    ASSERT_NE(form->TextBeside, nullptr) << sample;
    for (const std::string& path : {HostsName(sample), Lower(HostsName(sample))}) {
      try {
        ReadUnder(sample, path);
        ADD_FAILURE() << sample << " as " << path << " read";
      } catch (const PlatformFailure& f) {
        EXPECT_EQ(f.code(), kBadFileMode) << sample;
        EXPECT_NE(std::string(f.what()).find(std::string("binary drop file: the door reads ") +
                                             form->TextBeside),
                  std::string::npos)
            << f.what();
      }
    }
  }
  // Every sample of a format the table has is a case: a new row comes with its samples' rows.
  for (const auto& entry : fs::directory_iterator(kFormats)) {
    const std::string sample = entry.path().filename().string();
    if (FormatOfName(HostsName(sample)).empty()) continue;
    EXPECT_TRUE(seen.count(sample)) << sample << " is no case of this test";
  }
}

// The name decides the format for every DORINFOn.DEF, in any case; no other name is one.
TEST(DropFormats, DorinfoByEveryNodesName) {
  for (const char* name :
       {"DORINFO1.DEF", "dorinfo9.def", "DORINFO.DEF", "/bbs/node3/DorInfo3.Def"})
    EXPECT_EQ(FormatOfName(name), "DORINFOn.DEF") << name;
  for (const char* name : {"DORINFO0.DEF", "DORINFO10.DEF", "DORINFOA.DEF", "DORINFO1.DEF.old"})
    EXPECT_EQ(FormatOfName(name), "") << name;
}

TEST(DropFormats, MalformedFilesGetTheirErrors) {
  struct Case {
    const char* what;
    const char* path;
    std::string bytes;
    int code;
    const char* detail;
  };
  const std::string exitinfo = *FileBytes((kFormats / "synchronet-joe-EXITINFO.BBS").string());
  const std::string chain = *FileBytes((kFormats / "synchronet-joe-CHAIN.TXT").string());
  const std::string dorinfo =
      "MY BBS\nSYSOP\n\nCOM1\nFAST BAUD,N,8,1\n0\nJOE\nDROP\nX\n1\n50\n238\n";
  const Case cases[] = {
      {"too few lines", "CHAIN.TXT", chain.substr(0, chain.find("/sbbs/node1/")), 62,
       "too few lines for CHAIN.TXT"},
      {"too few lines", "DORINFO1.DEF", "MY BBS\nSYSOP\n\nCOM1\n", 62,
       "too few lines for DORINFOn.DEF"},
      {"a bad rate", "DORINFO1.DEF", dorinfo, kBadFileName, "line 5 gives no rate: \"FAST BAUD"},
      {"no rate", "SFDOORS.DAT", "6\nJoe Drop\nPW\nJoe\n\n1\n238\n", kBadFileName,
       "line 5 gives no rate"},
      {"a missing name line", "DOORFILE.SR", "\n1 \n1\n25\n38400\n1\n238\n", kNoCallerName,
       "line 1 gives no caller's name"},
      {"a blank first and last name", "DORINFO2.DEF",
       "MY BBS\nSYSOP\n\nCOM1\n38400 BAUD,N,8,1\n0\n \n\nX\n1\n50\n238\n", kNoCallerName,
       "line 7 gives no caller's name"},
      {"a binary file under a text name", "DORINFO1.DEF", exitinfo, kBadFileMode,
       "a binary file (a NUL byte on line 1), but a DORINFOn.DEF is text"},
      {"a binary file by its name", "users.sys", "", kBadFileMode,
       "USERS.SYS is a binary drop file: the door reads DOOR.SYS"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    PutFile(c.path, c.bytes);
    CallRecords r;
    r.config.DropFilePath = c.path;
    try {
      ReadDropFile(r);
      TakeCallerProfile(r);
      ADD_FAILURE() << c.what << ": read";
    } catch (const PlatformFailure& f) {
      EXPECT_EQ(f.code(), c.code) << c.what;
      EXPECT_NE(std::string(f.what()).find(c.detail), std::string::npos)
          << c.what << ": " << f.what();
    }
  }
}

// A local call by each format's own marker, and the forms of a port.
TEST(DropFormats, LocalMarkersAndPortForms) {
  struct Case {
    const char* path;
    int line;
    const char* text;
    const char* port;  // "": local
    const char* open;
  };
  const Case cases[] = {
      {"CHAIN.TXT", 15, "0", "", ""},
      {"CHAIN.TXT", 21, "2", "COM2", "COM2:"},
      {"DORINFO1.DEF", 4, "COM0", "", ""},
      {"DORINFO1.DEF", 4, "COM3:", "COM3:", "COM3:"},
      {"DORINFO1.DEF", 4, "COM2", "COM2:", "COM2:"},
      {"SFDOORS.DAT", 6, "0", "", ""},
      {"DOORFILE.SR", 6, "0", "", ""},
      {"DOORFILE.SR", 6, "4", "COM4", "COM4:"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string sample = std::string("synchronet-joe-") + c.path;
    std::string bytes = *FileBytes((kFormats / sample).string());
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = bytes.find('\n', at);
      lines.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    lines[c.line - 1] = c.text;
    bytes.clear();
    for (const std::string& line : lines) bytes += line + "\n";
    PutFile(c.path, bytes);
    CallRecords r;
    r.config.DropFilePath = c.path;
    ReadDropFile(r);
    EXPECT_EQ(TakeCallerProfile(r), *c.port != '\0') << c.path << " " << c.text;
    EXPECT_EQ(r.call.IsLocal, *c.port == '\0' ? 1 : 0) << c.path << " " << c.text;
    if (*c.port != '\0') {
      EXPECT_EQ(r.call.PortName, c.port) << c.path << " " << c.text;
      EXPECT_EQ(r.call.OpenPort, c.open) << c.path << " " << c.text;
    }
  }
}

// WWIV's own chain.txt writes the seconds with blanks and a fraction, and "KB" for a local
// caller's rate.
TEST(DropFormats, WwivsChainTxt) {
  struct Case {
    const char* remote;
    const char* seconds;
    const char* rate;
    float minutes;
    int local;
  };
  const Case cases[] = {{"1", "   14337.00", "38400", 238, 0}, {"0", "    3600.00", "KB", 60, 1}};
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string bytes;
    for (int line = 1; line <= 36; ++line) {
      bytes += line == 2    ? std::string("Joe Caller")
               : line == 15 ? std::string(c.remote)
               : line == 16 ? std::string(c.seconds)
               : line == 20 ? std::string(c.rate)
               : line == 30 ? std::string("8N1")
                            : std::string("1");
      bytes += "\n";
    }
    PutFile("chain.txt", bytes);
    CallRecords r;
    r.config.DropFilePath = "chain.txt";
    ReadDropFile(r);
    TakeCallerProfile(r);
    EXPECT_EQ(r.call.CallerName, "Joe Caller") << c.rate;
    EXPECT_EQ(r.call.MinutesGranted, c.minutes) << c.rate;
    EXPECT_EQ(r.call.IsLocal, c.local) << c.rate;
  }
}

std::string DocText(const std::string& path) {
  std::ifstream in(fs::path(TC_SOURCE_DIR) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cells of a Markdown table's row, trimmed.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::stringstream in(row.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    const size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos
                        ? ""
                        : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
  }
  return cells;
}

// docs/files.md's table of formats has one row for each row of the door's table, with its
// host version, its least lines and, for a binary file, the text file to use.
TEST(DropFormats, TheDocsTableIsTheDoorsTable) {
  std::istringstream doc(DocText("docs/files.md"));
  std::map<std::string, std::vector<std::string>> rows;
  bool inside = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("| Format | Its names |", 0) == 0)
      inside = true;
    else if (inside && line.rfind("|", 0) != 0)
      break;
    else if (inside && line.rfind("|---", 0) != 0)
      rows[Cells(line)[0]] = Cells(line);
  }
  std::set<std::string> names;
  for (const DropFileForm* form : DropFileForms()) {
    names.insert(form->Name);
    ASSERT_TRUE(rows.count(form->Name)) << form->Name << " is not in docs/files.md";
    const std::vector<std::string>& cells = rows[form->Name];
    ASSERT_GE(cells.size(), 4u) << form->Name;
    EXPECT_EQ(cells[2], *form->HostVersion ? std::string("`") + form->HostVersion + "`" : "-")
        << form->Name;
    if (form->TextBeside != nullptr) {
      EXPECT_NE(cells[3].find(std::string("binary: refused (error 54); give the door ") +
                              form->TextBeside),
                std::string::npos)
          << form->Name;
      continue;
    }
    ASSERT_EQ(cells.size(), 10u) << form->Name;
    EXPECT_EQ(cells[9], form->LeastLines ? std::to_string(form->LeastLines) : "-") << form->Name;
  }
  for (const auto& [name, cells] : rows) EXPECT_TRUE(names.count(name)) << name << " is no format";
}

// Wherever the docs and the manual page say which host versions there are, they say the
// table's.
TEST(DropFormats, TheDocsNameTheTablesHostVersions) {
  const std::regex versions(R"((?:\d+, )+\d+ or \d+)");
  int found = 0;
  for (const char* path :
       {"docs/files.md", "docs/sysop.md", "docs/errors.md", "man/tumblecrest.1"}) {
    const std::string text = std::regex_replace(DocText(path), std::regex(R"(\s+)"), " ");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), versions);
         it != std::sregex_iterator(); ++it) {
      const size_t at = static_cast<size_t>(it->position());
      const std::string before = text.substr(at < 70 ? 0 : at - 70, at < 70 ? at : 70);
      if (before.find("version") == std::string::npos ||
          before.find("comm type") != std::string::npos)
        continue;
      ++found;
      EXPECT_EQ(it->str(), HostVersionsText()) << path << ": ..." << before << it->str();
    }
  }
  EXPECT_GE(found, 6);
}

}  // namespace
}  // namespace tc::test
