#include "platform/files/lock_file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/files.h"

namespace tc {

LockFileOpening LockFileOpeningAt(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? LockFileOpening::kCreate : LockFileOpening::kOpen;
  if (S_ISLNK(st.st_mode)) return LockFileOpening::kRefuseLink;
  return S_ISREG(st.st_mode) ? LockFileOpening::kOpen : LockFileOpening::kRefuseOther;
}

PlatformFailure LockFileRefusal(const std::string& path, LockFileOpening opening) {
  return PlatformFailure(kPathFileAccessError,
                         path + (opening == LockFileOpening::kRefuseLink ? ": a symbolic link"
                                                                          : ": not a regular file"));
}

int OpenLockFile(const std::string& path, bool create) {
  CheckFileName(path);
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    const LockFileOpening opening = LockFileOpeningAt(path);
    if (opening == LockFileOpening::kRefuseLink || opening == LockFileOpening::kRefuseOther)
      throw LockFileRefusal(path, opening);
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      if (!create) return -1;
      fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    }
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
      ::close(fd);
      throw LockFileRefusal(path, LockFileOpening::kRefuseOther);
    }
    // EEXIST: another node created it between the two opens.
    if (errno == EINTR || errno == EEXIST) continue;
    if (errno == ELOOP) throw LockFileRefusal(path, LockFileOpening::kRefuseLink);
    ThrowErrno(errno, path);
  }
}

}  // namespace tc
