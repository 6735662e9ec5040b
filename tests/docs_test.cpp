// The README shows the start scripts that ship in demo/ and links the reference pages: both stay
// true as the files change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <set>
#include <string>

#include "door/settings.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file as an indented block of the README shows it.
std::string Indented(const std::string& text) {
  std::string block;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) block += (line.empty() ? "" : "    ") + line + "\n";
  return block;
}

TEST(Readme, ShowsTheDemosStartScriptsAsTheyAre) {
  const fs::path root = TC_SOURCE_DIR;
  const std::string readme = Read(root / "README.md");
  for (const char* script : {"tumblecrest.sh", "envy.sh"}) {
    const std::string text = Read(root / "demo" / script);
    ASSERT_FALSE(text.empty()) << script;
    EXPECT_NE(readme.find(Indented(text)), std::string::npos)
        << "the README's " << script << " is not demo/" << script;
  }
}

TEST(Readme, LinksOnlyPagesThatExist) {
  const fs::path root = TC_SOURCE_DIR;
  const std::string readme = Read(root / "README.md");
  const std::regex link(R"(\]\(([^)#]+)\))");
  int links = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link);
       it != std::sregex_iterator(); ++it) {
    ++links;
    EXPECT_TRUE(fs::exists(root / (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_GE(links, 6);
}

// The variables that docs/lines.md's environment table names ("`A` ... `B`" spans the ports).
std::set<std::string> VariablesOfLinesPage() {
  const std::string page = Read(fs::path(TC_SOURCE_DIR) / "docs" / "lines.md");
  const size_t from = page.find("## The environment");
  const std::string part = page.substr(from, page.find("\n## ", from + 1) - from);
  std::set<std::string> names;
  const std::regex row(R"(\n\| `([A-Z_0-9]+)`( \.\.\. `([A-Z_0-9]+)`)? \|)");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), row);
       it != std::sregex_iterator(); ++it) {
    const std::string first = (*it)[1], last = (*it)[3];
    names.insert(first);
    if (last.empty()) continue;
    // TUMBLECREST_COM1 ... TUMBLECREST_COM4
    for (char n = first.back() + 1; n <= last.back(); ++n) {
      names.insert(first.substr(0, first.size() - 1) + n);
    }
  }
  return names;
}

// The variables the manual page's ENVIRONMENT section names in its tags.
std::set<std::string> VariablesOfManualPage() {
  const std::string page = Read(fs::path(TC_SOURCE_DIR) / "man" / "tumblecrest.1");
  const size_t from = page.find(".SH ENVIRONMENT");
  const std::string part = page.substr(from, page.find("\n.SH ", from + 1) - from);
  std::set<std::string> names;
  const std::regex tag(R"(\.TP\n\.BR? ([A-Z_0-9]+)(?: " \.\.\. " ([A-Z_0-9]+))?)");
  for (auto it = std::sregex_iterator(part.begin(), part.end(), tag);
       it != std::sregex_iterator(); ++it) {
    const std::string first = (*it)[1], last = (*it)[2];
    names.insert(first);
    for (char n = last.empty() ? '9' + 1 : first.back() + 1; !last.empty() && n <= last.back();
         ++n) {
      names.insert(first.substr(0, first.size() - 1) + n);
    }
  }
  return names;
}

TEST(Docs, TheEnvironmentIsTheSettingsTable) {
  std::set<std::string> table;
  for (const tc::SettingRow& row : tc::SettingRows()) table.insert(row.Name);
  EXPECT_EQ(VariablesOfLinesPage(), table) << "docs/lines.md";
  EXPECT_EQ(VariablesOfManualPage(), table) << "man/tumblecrest.1";
}

}  // namespace
