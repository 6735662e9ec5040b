// Opening the file lock's file (platform/files/file_lock.h), and what that open would do, told
// beforehand without opening anything, so that --check and the lock decide alike.
#pragma once

#include <string>

#include "platform/system/failure.h"

namespace tc {

enum class LockFileOpening {
  kCreate,       // nothing at the name: the lock creates a file there (exclusively)
  kOpen,         // a regular file, or one lstat() cannot see (the open says why)
  kRefuseLink,   // a symbolic link: refused with 75; nothing is followed or created
  kRefuseOther,  // a directory, FIFO, device or socket: refused with 75, never opened
};

// What opening the lock file at `path` would do, from lstat() alone.
LockFileOpening LockFileOpeningAt(const std::string& path);

// The failure a refused opening (kRefuseLink, kRefuseOther) is: 75, naming `path` and why.
PlatformFailure LockFileRefusal(const std::string& path, LockFileOpening opening);

// Opens the lock file at `path` for reading only, which flock() needs no more than, never
// through a link and never waiting (a FIFO put there meanwhile cannot hold the door up).
// What LockFileOpeningAt refuses is refused before any open, and a name changed meanwhile is
// refused after it (O_NOFOLLOW, fstat). A missing file is created exclusively when `create`
// (a node that created it first meanwhile is no failure); without `create` it is -1. Other
// failures are PlatformFailures with the code of their errno.
int OpenLockFile(const std::string& path, bool create);

}  // namespace tc
