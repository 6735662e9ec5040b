// An exclusive advisory lock shared by every process of the door on one machine: flock() on a
// lock file. The lock file is created when missing (exclusively; a link at its name is refused
// with 75, as is anything but a regular file) and never deleted; the kernel drops the lock
// when its holder closes it or dies, so a lock is never left stale by a crash or a kill. Once
// locked, the file is checked to be still the one at the name (device and inode): one removed
// or replaced meanwhile (a clean-up of "stale" lock files) guards nothing, so it is let go and
// the file now at the name is locked instead, within the same bound. The lock file's directory
// is then locked too (flock() on it, in the same bound): a file removed while held would let
// the next node in with a new one, the directory cannot be removed so.
//
// The lock is taken with a bound: tried once without blocking, then, while someone else holds
// it, waited for in the kernel's queue of flock() (a thread blocks in it) while the Waiter
// sleeps in one poll() until the lock is handed over, for `timeout_ms` in all.
// Nodes that wait so get in one after the other as soon as each holder lets go. When it is
// still held at the deadline, PlatformFailure kGameFileBusy (90) is thrown. The
// Waiter may end the wait sooner by throwing (a door that is told to stop); the lock is then
// not taken. Failures to open the lock file are PlatformFailures with the code of their errno.
#pragma once

#include <string>

#include "platform/system/waiter.h"

namespace tc {

class FileLock {
 public:
  FileLock(const std::string& path, Waiter& waiter, int timeout_ms);
  ~FileLock() { Release(); }
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Gives the lock up before the object goes; nothing when it is already given up.
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int dir_fd_ = -1;  // the lock file's directory, locked too
};

}  // namespace tc
