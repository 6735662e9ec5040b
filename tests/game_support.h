// Helpers for the game's tests: a fresh working directory per test, and small byte builders.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tc::test {

// Makes a new temporary directory the working directory for the life of the object.
class TempWorkDir {
 public:
  TempWorkDir() {
    old_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tc-game-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::filesystem::current_path(dir_);
  }
  ~TempWorkDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

 private:
  std::filesystem::path old_, dir_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// `count` bytes of code `code`.
inline std::string Rep(int code, int count) { return std::string(count, static_cast<char>(code)); }

}  // namespace tc::test
