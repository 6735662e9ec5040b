#include "platform/terminal/terminal_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tc {

namespace {

// /dev/tty, the controlling terminal of whoever opens it.
constexpr unsigned kTtyMajor = 5, kTtyMinor = 0;

// Field 7 of /proc/self/stat, the controlling terminal's number (0: none), in the kernel's
// encoding, which is makedev's for every number a terminal has.
std::optional<dev_t> ControllingTerminal() {
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  text[n] = '\0';
  // The command in parentheses may hold blanks and parentheses: the fields follow the last.
  std::string fields(text, static_cast<size_t>(n));
  const size_t paren = fields.rfind(')');
  if (paren == std::string::npos) return std::nullopt;
  const char* at = fields.c_str() + paren + 1;
  // State, parent, process group, session, then the terminal.
  for (int field = 3; field < 7 && at != nullptr; ++field) {
    at = std::strchr(at + 1, ' ');
  }
  if (at == nullptr) return std::nullopt;
  const long number = std::strtol(at + 1, nullptr, 10);
  if (number <= 0) return std::nullopt;
  return static_cast<dev_t>(number);
}

}  // namespace

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

std::optional<dev_t> TerminalOf(int fd) {
  if (!IsTerminal(fd)) return std::nullopt;
  unsigned int real = 0;
  // The terminal behind /dev/tty (or /dev/console); fstat would give /dev/tty's own number.
  if (::ioctl(fd, TIOCGDEV, &real) == 0 && real != 0) return static_cast<dev_t>(real);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  return st.st_rdev;
}

std::optional<dev_t> TerminalAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return std::nullopt;
  if (st.st_rdev == makedev(kTtyMajor, kTtyMinor)) return ControllingTerminal();
  return st.st_rdev;
}

bool IsPseudoTerminalDevice(dev_t device) {
  return major(device) >= kFirstPtyMajor && major(device) <= kLastPtyMajor;
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && IsPseudoTerminalDevice(st.st_rdev);
}

}  // namespace tc
