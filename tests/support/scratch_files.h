// Files for the tests, in-process and end-to-end alike: a fresh working directory for one
// test, a file's bytes written and read back whole, and runs of one CP437 code.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tc::test {

// A fresh temporary directory is the working directory for the life of the object; it goes,
// with all that the test left in it, at the end.
class ScratchDir {
 public:
  ScratchDir() : old_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tc-test-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::filesystem::current_path(dir_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

 private:
  std::filesystem::path old_, dir_;
};

inline void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The file's bytes; nullopt when it does not exist.
inline std::optional<std::string> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's bytes; empty when it does not exist.
inline std::string ReadBytes(const std::string& path) { return FileBytes(path).value_or(""); }

// `count` bytes of code `code`.
inline std::string Rep(int code, int count) { return std::string(count, static_cast<char>(code)); }

}  // namespace tc::test
