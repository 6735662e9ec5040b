#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <string>

#include "platform/failure.h"

namespace tc {

namespace {

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A missing file whose directory is missing too is "path not found".
[[noreturn]] void ThrowOpenFailure(int err, const std::string& path) {
  if (err == ENOENT && !FileExists(ParentOf(path))) {
    throw PlatformFailure(kPathNotFound, path + ": no such directory");
  }
  ThrowErrno(err, path);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string TempPrefix(const std::string& path) { return path + ".new-"; }

// A writer killed between creating its temporary file and renaming it leaves the temporary
// behind; the next writer of the same file removes those of processes that are gone.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = ParentOf(path);
  const size_t slash = path.find_last_of('/');
  const std::string prefix = TempPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    (void)::unlinkat(::dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void CheckFileName(const std::string& path) {
  if (path.empty()) throw PlatformFailure(kBadFileNameOrNumber, "empty file name");
  if (path.find('\0') != std::string::npos || path.size() >= PATH_MAX) {
    throw PlatformFailure(kBadFileName, "bad file name");
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) throw PlatformFailure(kBadFileName, path + ": name too long");
    start = end + 1;
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

InputFile InputFile::Open(const std::string& path) {
  CheckFileName(path);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowOpenFailure(errno, path);
  std::string bytes;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return InputFile(std::move(bytes));
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
  CheckFileName(path);
  RemoveStaleTemporaries(path);
  const std::string temp = TempPrefix(path) + std::to_string(::getpid());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) ThrowOpenFailure(errno, path);
  try {
    WriteAll(fd.get(), bytes, path);
    if (::fsync(fd.get()) != 0) ThrowErrno(errno, path);
    if (::close(fd.release()) != 0) ThrowErrno(errno, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) ThrowErrno(errno, path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  Fd dir(::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  CheckFileName(path);
  Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (fd.get() < 0) ThrowOpenFailure(errno, path);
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
