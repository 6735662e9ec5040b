// Appends to the door's logs: one write of a whole entry, never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/files.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// The descriptor, closed when the append is done whatever happens.
class Closed {
 public:
  explicit Closed(int fd) : fd_(fd) {}
  Closed(const Closed&) = delete;
  Closed& operator=(const Closed&) = delete;
  ~Closed() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

void AppendToFile(const std::string& path, std::string_view bytes) {
  CheckFileName(path);
  // Never through a link: a planted one would choose where the caller's name goes.
  const int opened =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (opened < 0 && errno == ELOOP)
    throw PlatformFailure(kPathFileAccessError, path + ": a symbolic link");
  // A missing directory is "path not found", which says it all.
  if (opened < 0 && errno == ENOENT && !FileExists(DirectoryOf(path)))
    throw PlatformFailure(kPathNotFound, path);
  if (opened < 0) ThrowErrno(errno, path);
  const Closed fd(opened);
  struct stat before;
  const bool sized = ::fstat(fd.get(), &before) == 0;
  ssize_t n;
  do {
    n = ::write(fd.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size())) return;
  const int err = n < 0 ? errno : ENOSPC;
  // A short append (a full disk) is taken back, so the file holds only whole entries, unless
  // someone else has appended meanwhile.
  struct stat after;
  if (n > 0 && sized && ::fstat(fd.get(), &after) == 0 && after.st_size == before.st_size + n) {
    (void)::ftruncate(fd.get(), before.st_size);
  }
  ThrowErrno(err, path);
}

}  // namespace tc
