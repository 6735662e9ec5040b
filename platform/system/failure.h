// Failures of the platform. Every failed file or device operation raises one PlatformFailure
// carrying the numeric failure code that the door shows and logs, and a detail that names the
// file or device and the system's reason; it is caught once, at the top of a visit (or of a
// utility).
#pragma once

#include <cerrno>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tc {

// The failure codes, one row each: the constant's name, the number that is shown and logged,
// the meaning in words (the report on standard error), the first line of the fatal report
// (nullptr: none) and the errno values that map to the code. A new code is one row here.
#define TC_FAILURE_CODES(X)                                                                    \
  X(DeviceTimeout, 24, "device timeout", nullptr, ETIMEDOUT)                                   \
  X(DeviceFault, 25, "device fault", nullptr)                                                  \
  X(BadFileNameOrNumber, 52, "bad file name or number", nullptr)                               \
  X(FileNotFound, 53, "file not found", "File not found", ENOENT)                              \
  X(BadFileMode, 54, "bad file mode", nullptr, EINVAL)                                         \
  X(FileAlreadyOpen, 55, "file already open", nullptr)                                         \
  X(DeviceIoError, 57, "device I/O error", "Comm Port I/O Error", EIO)                         \
  X(DiskFull, 61, "disk full", nullptr, ENOSPC, EDQUOT, EFBIG)                                 \
  X(InputPastEnd, 62, "input past end of file", nullptr)                                       \
  X(BadFileName, 64, "bad file name", "Bad file name specified", ENAMETOOLONG, EILSEQ)         \
  X(TooManyFiles, 67, "too many files", nullptr, EMFILE, ENFILE)                               \
  X(DeviceUnavailable, 68, "device unavailable", nullptr, ENXIO, ENODEV, EBUSY)                \
  X(CommBufferOverflow, 69, "communication-buffer overflow", nullptr)                          \
  X(PermissionDenied, 70, "permission denied", "Permission denied", EACCES, EPERM, EROFS)      \
  X(DiskNotReady, 71, "disk not ready", nullptr)                                               \
  X(DiskMediaError, 72, "disk-media error", nullptr)                                           \
  /* Also every errno that no other row names. */                                              \
  X(PathFileAccessError, 75, "path/file access error", nullptr)                                \
  X(PathNotFound, 76, "path not found", nullptr, ENOTDIR)                                      \
  /* Codes of the door's own. */                                                               \
  X(ConsoleMayBeCallers, 89, "console that may be the caller's own terminal", nullptr)         \
  X(GameFileBusy, 90, "the game file stays locked by another node", nullptr)                   \
  X(BadHostVersion, 91, "unknown host version", nullptr)                                       \
  X(BadPortAddress, 92, "port address outside the I/O space", nullptr)                         \
  X(BadCommType, 93, "DOOR32.SYS comm type other than 0, 1 or 2",                              \
    "DOOR32.SYS comm type must be 0, 1 or 2")                                                  \
  X(HandleNotALine, 94, "DOOR32.SYS handle neither a socket nor a terminal",                   \
    "DOOR32.SYS handle is neither a socket nor a terminal connected to a caller")              \
  X(InputTooLarge, 95, "input file past 1 MiB, or a line in it past 64 KiB", nullptr)          \
  X(UnplayableGame, 96, "game file no caller can play", nullptr)                               \
  X(HandleNotANumber, 97, "DOOR32.SYS handle not a whole number",                              \
    "DOOR32.SYS handle must be a whole number")                                                \
  X(NoCallerName, 98, "no caller name in the drop file", "no caller name in the drop file")    \
  X(NoConsole, 99, "local visit with no terminal to play on",                                  \
    "Local visit: no terminal to play on (set TUMBLECREST_CONSOLE)")

enum FailureCode : int {
#define TC_FAILURE_CONSTANT(name, number, ...) k##name = number,
  TC_FAILURE_CODES(TC_FAILURE_CONSTANT)
#undef TC_FAILURE_CONSTANT
};

// One row of the table above.
struct FailureKind {
  int Code;
  const char* Meaning;
  const char* FirstLine;  // nullptr: the report has no first line for it
  int Errnos[4];          // unused entries 0
};

// Every row, in the order of the table.
std::span<const FailureKind> FailureKinds();
// The row of `code`; nullptr for a code outside the table.
const FailureKind* FindFailureKind(int code);

class PlatformFailure : public std::runtime_error {
 public:
  // `detail` names the object and the reason ("krobe.cfg: No such file or directory").
  PlatformFailure(int code, const std::string& detail) : std::runtime_error(detail), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// A text from outside (a drop file, a path, a setting, the sysop's answers, the game file) in its
// printable form: every control byte (0 to 31 and 127) turned into "?", so no screen, file,
// bulletin or report ever carries an escape sequence, bell or line end from it; code page 437
// glyphs (128 to 255) stay.
std::string PrintableText(std::string_view text);

// The failure in one line: "error 76: path not found: /bbs/DOOR32.SYS" (number, meaning, then
// the detail where there is one, in its printable form: a path or setting quoted in it carries
// no control byte to standard error, the console or the system log).
std::string FailureText(int code, const std::string& detail);

// The failure code for an errno value of a file or device operation.
int FailureCodeForErrno(int err);

// Throws PlatformFailure with the code for `err` and a detail "<what>: <strerror>".
[[noreturn]] void ThrowErrno(int err, const std::string& what);

}  // namespace tc
