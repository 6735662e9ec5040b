// Terminals told apart by their device numbers, never by their names: /dev/tty, /dev/stdout,
// /dev/fd/1, /proc/self/fd/0 and /dev/pts/3 may all be one terminal, and a pseudo-terminal's
// number is given to the next one once it is closed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tc {

// Whether `fd` is an open terminal (isatty).
bool IsTerminal(int fd);
// The device number of the terminal open at `fd` (the terminal behind it for /dev/tty); none
// where `fd` is no terminal or not open.
std::optional<dev_t> TerminalOf(int fd);
// The device number of the character device at `path`, links followed, without opening it;
// /dev/tty is the process's controlling terminal (none without one). None for anything else.
std::optional<dev_t> TerminalAt(const std::string& path);
// A Unix 98 pseudo-terminal's slave side: majors kFirstPtyMajor to kLastPtyMajor.
inline constexpr unsigned kFirstPtyMajor = 136, kLastPtyMajor = 143;
bool IsPseudoTerminalDevice(dev_t device);
bool IsPseudoTerminal(int fd);

}  // namespace tc
