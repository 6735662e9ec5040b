// The source layers as the README's layout section states them: each folder includes only the
// folders below it, read from the #include lines of every source file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folder a source path belongs to: "platform/line/serial/io_ports.h" -> "platform/line".
std::string LayerOf(const std::string& path) {
  const size_t first = path.find('/');
  if (first == std::string::npos) return "";
  const std::string top = path.substr(0, first);
  if (top != "platform") return top;
  const size_t second = path.find('/', first + 1);
  return second == std::string::npos ? "platform" : path.substr(0, second);
}

// What each folder may include besides itself.
const std::map<std::string, std::set<std::string>>& AllowedIncludes() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"platform/system", {}},
      {"platform/terminal", {"platform/system"}},
      {"platform/line", {"platform/system"}},
      {"platform/files", {"platform/system"}},
      {"platform/shell", {"platform/terminal", "platform/line", "platform/system"}},
      {"door",
       {"platform/system", "platform/terminal", "platform/line", "platform/files",
        "platform/shell"}},
      {"game",
       {"door", "platform/system", "platform/terminal", "platform/line", "platform/files",
        "platform/shell"}},
      {"utilities",
       {"game", "door", "platform/system", "platform/terminal", "platform/line",
        "platform/files", "platform/shell"}},
      {"frame",
       {"utilities", "game", "door", "platform/system", "platform/terminal", "platform/line",
        "platform/files", "platform/shell"}},
  };
  return allowed;
}

TEST(Layout, IncludesRunOnlyDownTheLayers) {
  const fs::path root = TC_SOURCE_DIR;
  const std::regex include_line(R"(^\s*#\s*include\s+"([^"]+)\")");
  int files = 0;
  for (const auto& [layer, allowed] : AllowedIncludes()) {
    ASSERT_TRUE(fs::is_directory(root / layer)) << layer;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".in") continue;
      const std::string path = fs::relative(entry.path(), root).string();
      if (LayerOf(path) != layer) continue;  // a deeper folder has its own entry
      ++files;
      std::ifstream in(entry.path());
      std::string text;
      for (int n = 1; std::getline(in, text); ++n) {
        std::smatch m;
        if (!std::regex_search(text, m, include_line)) continue;
        const std::string target = LayerOf(m[1]);
        EXPECT_TRUE(target == layer || allowed.count(target))
            << path << ":" << n << " includes " << m[1] << " (" << layer << " may not use "
            << target << ")";
      }
    }
  }
  EXPECT_GT(files, 100);
}

TEST(Layout, PlatformHoldsOnlyItsSubsystemFolders) {
  for (const auto& entry : fs::directory_iterator(fs::path(TC_SOURCE_DIR) / "platform"))
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " belongs in a subsystem's folder";
}

TEST(Layout, NoSourceFileIsLongerThanThreeHundredLines) {
  const fs::path root = TC_SOURCE_DIR;
  for (const char* layer : {"frame", "utilities", "game", "door", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      int lines = 0;
      for (std::string text; std::getline(in, text);) ++lines;
      EXPECT_LE(lines, 300) << fs::relative(entry.path(), root).string();
    }
  }
}

// The environment is read in one place, the settings table's reader, so that --check and the
// docs list every variable the door uses.
TEST(Layout, OnlyTheSettingsReaderReadsTheEnvironment) {
  const fs::path root = TC_SOURCE_DIR;
  const std::regex read(R"(\b(secure_)?getenv\s*\()");
  for (const char* layer : {"frame", "utilities", "game", "door", "platform"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = fs::relative(entry.path(), root).string();
      if (path == "door/settings.cpp") continue;
      std::ifstream in(entry.path());
      std::string text;
      for (int n = 1; std::getline(in, text); ++n) {
        EXPECT_FALSE(std::regex_search(text, read)) << path << ":" << n << ": " << text;
      }
    }
  }
}

}  // namespace
