// --check: what a descriptor or a path is, told from fstat() and stat() alone. A device is
// known by its type and major number (one row each below), never by opening it: an open of a
// serial port can drop DTR, one of /dev/ptmx makes a pseudo-terminal pair.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/text_forms.h"
#include "frame/visit_check_report.h"
#include "platform/files/files.h"
#include "platform/line/inherited_line.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// The character devices a path or descriptor may be, by major (and minor) number.
struct DeviceKind {
  unsigned MajorFirst, MajorLast;
  unsigned MinorFirst = 0, MinorLast = ~0u;
  const char* What;
  bool Terminal;  // a terminal the door could read and write as a console or a line
};

constexpr DeviceKind kDeviceKinds[] = {
    {.MajorFirst = 1, .MajorLast = 1, .MinorFirst = 3, .MinorLast = 3, .What = "/dev/null",
     .Terminal = false},
    {.MajorFirst = 4, .MajorLast = 4, .MinorFirst = 0, .MinorLast = 63,
     .What = "a virtual console", .Terminal = true},
    {.MajorFirst = 4, .MajorLast = 4, .MinorFirst = 64, .What = "a serial device", .Terminal = true},
    {.MajorFirst = 5, .MajorLast = 5, .MinorFirst = 0, .MinorLast = 0,
     .What = "the controlling terminal", .Terminal = true},
    {.MajorFirst = 5, .MajorLast = 5, .MinorFirst = 1, .MinorLast = 1,
     .What = "the system console", .Terminal = true},
    {.MajorFirst = 5, .MajorLast = 5, .MinorFirst = 2, .MinorLast = 2,
     .What = "the pseudo-terminal multiplexer (an open makes a new pair)", .Terminal = false},
    {.MajorFirst = 128, .MajorLast = 135, .What = "a pseudo-terminal's master", .Terminal = false},
    {.MajorFirst = kFirstPtyMajor, .MajorLast = kLastPtyMajor, .What = "a pseudo-terminal",
     .Terminal = true},
    {.MajorFirst = 166, .MajorLast = 166, .What = "a USB modem", .Terminal = true},
    {.MajorFirst = 188, .MajorLast = 188, .What = "a USB serial adapter", .Terminal = true},
    {.MajorFirst = 204, .MajorLast = 204, .What = "a serial device", .Terminal = true},
};

constexpr DeviceKind kOtherDevice = {.MajorFirst = 0, .MajorLast = 0,
                                     .What = "a device that is no terminal", .Terminal = false};

const DeviceKind& KindOfDevice(dev_t device) {
  const unsigned major = ::major(device), minor = ::minor(device);
  for (const DeviceKind& kind : kDeviceKinds) {
    if (major >= kind.MajorFirst && major <= kind.MajorLast && minor >= kind.MinorFirst &&
        minor <= kind.MinorLast)
      return kind;
  }
  return kOtherDevice;
}

// Where the path of an open descriptor is known: "/dev/null", "/x/y"; empty otherwise.
std::string PathOf(int fd) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? PrintableText(std::string_view(path, static_cast<size_t>(n))) : "";
}

std::string Named(const std::string& what, const std::string& path) {
  return path.empty() || path == what ? what : what + " " + path;
}

// What a file of `st` is; `path` names it where known.
std::string StatText(const struct stat& st, const std::string& path) {
  if (S_ISREG(st.st_mode)) return Named("a file", path);
  if (S_ISDIR(st.st_mode)) return Named("a directory", path);
  if (S_ISFIFO(st.st_mode)) return Named("a pipe", path);
  if (S_ISSOCK(st.st_mode)) return Named("a socket", path);
  if (S_ISBLK(st.st_mode)) return Named("a block device", path);
  if (S_ISCHR(st.st_mode)) return Named(KindOfDevice(st.st_rdev).What, path);
  return Named("no file of a known type", path);
}

}  // namespace

std::string DescriptorText(int fd) {
  if (::fcntl(fd, F_GETFD) == -1) return "not open";
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "open, of no known type";
  switch (KindOfDescriptor(fd)) {
    case LineKind::kSocket:
      return "a connected socket";
    case LineKind::kUnconnectedSocket:
      return "a socket with no caller on it (listening or not connected)";
    case LineKind::kTerminal:
    case LineKind::kNone:
      break;
  }
  if (S_ISSOCK(st.st_mode)) return "a socket that is no stream";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode) && !IsTerminal(fd) && KindOfDevice(st.st_rdev).Terminal)
    return Named("a device that is no terminal", PathOf(fd));
  return StatText(st, PathOf(fd));
}

std::string PathText(const std::string& path, bool& regular, bool& terminal) {
  struct stat st {};
  regular = terminal = false;
  if (::stat(path.c_str(), &st) != 0) return std::string("not there (") + std::strerror(errno) + ")";
  regular = S_ISREG(st.st_mode);
  terminal = S_ISCHR(st.st_mode) && KindOfDevice(st.st_rdev).Terminal;
  return StatText(st, "");
}

std::string StandardIoText() {
  const std::string in = DescriptorText(STDIN_FILENO), out = DescriptorText(STDOUT_FILENO);
  if (ReportIsStandardOutput()) {
    return "standard input is " + in + "; standard output is this report's file here";
  }
  if (in == out) return "standard input and output are " + in;
  return "standard input is " + in + ", standard output " + out;
}

bool ReportIsStandardOutput() {
  struct stat st {};
  return ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode);
}

std::string Shown(const std::string& text) { return PrintableText(text); }

std::string Quoted(const std::string& text) { return "\"" + PrintableText(text) + "\""; }

}  // namespace tc
