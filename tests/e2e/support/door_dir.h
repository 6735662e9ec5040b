// A temporary door directory for one test: the files a BBS and a sysop leave for the door, and
// the files the door writes, read back byte for byte. The port file that stands in for the
// modem registers lives here too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tc::e2e {

class DoorDir {
 public:
  DoorDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tc-e2e-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~DoorDir() {
    if (std::getenv("TC_E2E_KEEP")) return;  // for looking at a failed run by hand
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DoorDir(const DoorDir&) = delete;
  DoorDir& operator=(const DoorDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
  // The file's bytes, or nullopt when it does not exist.
  std::optional<std::string> Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

 private:
  std::string path_;
};

// The I/O port space: a 65536-byte file in which the byte at offset A is the register at
// address A. COM1's modem control register is 0x3FC (bit 0 DTR), its modem status register
// 0x3FE (bit 4 CTS, bit 5 DSR, bit 7 DCD).
class PortFile {
 public:
  static constexpr uint16_t kCom1Control = 0x3FC;
  static constexpr uint16_t kCom1Status = 0x3FE;
  static constexpr uint8_t kCarrierUp = 176;   // DCD, DSR, CTS
  static constexpr uint8_t kCarrierLost = 48;  // DSR, CTS

  explicit PortFile(std::string path) : path_(std::move(path)) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << std::string(65536, '\0');
    if (!out) throw std::runtime_error("cannot create " + path_);
  }
  const std::string& path() const { return path_; }

  void Set(uint16_t address, uint8_t value) const {
    int fd = ::open(path_.c_str(), O_WRONLY);
    if (fd < 0 || ::pwrite(fd, &value, 1, address) != 1) throw std::runtime_error("port write");
    ::close(fd);
  }
  uint8_t Get(uint16_t address) const {
    uint8_t value = 0;
    int fd = ::open(path_.c_str(), O_RDONLY);
    if (fd < 0 || ::pread(fd, &value, 1, address) != 1) throw std::runtime_error("port read");
    ::close(fd);
    return value;
  }

 private:
  std::string path_;
};

// The clock of a door run under libfaketime: a file holding the frozen time of day, which the
// test moves on. The door reads it at every clock reading, so time passes exactly when and as
// far as the test says, never with the wall clock.
class FakeTime {
 public:
  // `moment` as "YYYY-MM-DD hh:mm:ss" (UTC).
  FakeTime(std::string path, const std::string& moment) : path_(std::move(path)) { Set(moment); }
  const std::string& path() const { return path_; }

  void Set(const std::string& moment) const {
    // Write beside and rename, so the door never reads a half-written time.
    std::string tmp = path_ + ".new";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << moment << "\n";
    }
    std::filesystem::rename(tmp, path_);
  }

 private:
  std::string path_;
};

}  // namespace tc::e2e
