#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/failure.h"
#include "platform/system/write_all.h"

namespace tc {

namespace {

// A missing file whose directory is missing too is "path not found", which says it all.
[[noreturn]] void ThrowOpenFailure(int err, const std::string& path) {
  if (err == ENOENT && !FileExists(DirectoryOf(path))) throw PlatformFailure(kPathNotFound, path);
  ThrowErrno(err, path);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string TempPrefix(const std::string& path) { return path + ".new-"; }

// The pid of a temporary's name "<file>.new-<pid>-<random>"; 0 when the name is not one.
long TemporaryPid(const std::string& suffix) {
  const size_t dash = suffix.find('-');
  const std::string digits = suffix.substr(0, dash);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

// A writer killed between creating its temporary file and renaming it leaves the temporary
// behind; the next writer of the same file removes those of processes that are gone. Only the
// directory entry goes: a link planted under such a name is removed, not followed.
void RemoveStaleTemporaries(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  const size_t slash = path.find_last_of('/');
  const std::string prefix = TempPrefix(slash == std::string::npos ? path : path.substr(slash + 1));
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    const long pid = TemporaryPid(name.substr(prefix.size()));
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
        errno != ESRCH)
      continue;
    (void)::unlinkat(::dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
}

// Sixteen letters and digits from the kernel's random source, for a name beside `path`.
std::string RandomPart(const std::string& path) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char raw[16];
  size_t got = 0;
  while (got < sizeof raw) {
    const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, "a new name beside " + path);
    }
    got += static_cast<size_t>(n);
  }
  std::string part;
  for (unsigned char c : raw) part += kAlphabet[c % (sizeof kAlphabet - 1)];
  return part;
}

// Creates the temporary beside `path` under a fresh name, exclusively and without following a
// link, so nothing planted in the directory is ever written through.
std::pair<Fd, std::string> CreateTemporary(const std::string& path, mode_t mode) {
  constexpr int kTries = 16;
  for (int i = 0; i < kTries; ++i) {
    std::string temp = TempPrefix(path) + std::to_string(::getpid()) + "-" + RandomPart(path);
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return {Fd(fd), std::move(temp)};
    if (errno != EEXIST && errno != EINTR) ThrowOpenFailure(errno, path);
  }
  throw PlatformFailure(kPathFileAccessError, path + ": no free name for a new file beside it");
}

bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == gid) return true;
  }
  return false;
}

// Whether the permission bits that apply to the door let it write the file. The bits decide,
// also for root: a file the sysop made read-only stays as it is.
bool BitsAllowWriting(const struct stat& st) {
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  if (InGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

// The regular file that a replacement takes the place of, when there is one.
std::optional<struct stat> FileToReplace(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (!BitsAllowWriting(st)) {
    throw PlatformFailure(kPermissionDenied, path + ": read-only, not replaced");
  }
  return st;
}

// The old file's group where the door may give it, and its permission bits.
void KeepMode(int fd, const struct stat& old, const std::string& path) {
  (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (::fchmod(fd, old.st_mode & 0777) != 0) ThrowErrno(errno, path);
}

void ReadAll(int fd, std::string& bytes, const std::string& path) {
  char buf[16384];
  size_t line = 0;  // bytes since the last line end
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    if (n == 0) return;
    if (bytes.size() + static_cast<size_t>(n) > kMostFileBytes) {
      throw PlatformFailure(kInputTooLarge, path + ": larger than 1 MiB");
    }
    for (ssize_t i = 0; i < n; ++i) {
      line = buf[i] == '\r' || buf[i] == '\n' ? 0 : line + 1;
      if (line > kMostLineBytes)
        throw PlatformFailure(kInputTooLarge, path + ": a line over 64 KiB");
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

void CheckFileName(const std::string& path) {
  if (path.empty()) throw PlatformFailure(kBadFileNameOrNumber, "an empty file name");
  if (path.find('\0') != std::string::npos) {
    throw PlatformFailure(kBadFileName, path.c_str() + std::string(": a zero byte in the name"));
  }
  if (path.size() >= PATH_MAX) {
    throw PlatformFailure(kBadFileName, path.substr(0, 60) + "...: a path of " +
                                            std::to_string(path.size()) + " bytes");
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) throw PlatformFailure(kBadFileName, path + ": name too long");
    start = end + 1;
  }
}

std::string DirectoryOf(const std::string& file_path) {
  const size_t slash = file_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file_path.substr(0, slash);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

InputFile InputFile::Open(const std::string& path) {
  CheckFileName(path);
  // A device is refused before it is opened (an open of a serial port can drop DTR, one of
  // /dev/ptmx makes a pseudo-terminal pair), and again after, should the name have changed.
  const PlatformFailure not_regular(kPathFileAccessError, path + ": not a regular file");
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw not_regular;
  // Without O_NONBLOCK the open of a FIFO waits for a writer, that of a terminal for carrier.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) ThrowOpenFailure(errno, path);
  if (::fstat(fd.get(), &st) != 0) ThrowErrno(errno, path);
  if (!S_ISREG(st.st_mode)) throw not_regular;
  // Refused unread when it is too large already; the read keeps the bound if it grows.
  if (static_cast<unsigned long long>(st.st_size) > kMostFileBytes) {
    throw PlatformFailure(kInputTooLarge, path + ": larger than 1 MiB");
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowErrno(errno, path);
  std::string bytes;
  ReadAll(fd.get(), bytes, path);
  return InputFile(std::move(bytes), path);
}

namespace {

// Where a link at `path` leads, link after link (a relative target read from the link's own
// directory); `path` itself when it is no link. The last name need not exist yet.
std::string FollowLinks(std::string path) {
  constexpr int kMostLinks = 40;  // as the kernel allows
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) ThrowErrno(errno, path);
    target.resize(static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    path = target[0] == '/' || slash == std::string::npos ? target
                                                          : path.substr(0, slash + 1) + target;
  }
  ThrowErrno(ELOOP, path);
}

}  // namespace

void ReplaceFile(const std::string& link_or_path, std::string_view bytes, AtLink at_link) {
  CheckFileName(link_or_path);
  const std::string path =
      at_link == AtLink::kFollow ? FollowLinks(link_or_path) : link_or_path;
  const std::optional<struct stat> old = FileToReplace(path);
  RemoveStaleTemporaries(path);
  // Private until it has the old file's mode; a new file gets what the umask leaves of 0666.
  auto [fd, temp] = CreateTemporary(path, old ? 0600 : 0666);
  try {
    if (old) KeepMode(fd.get(), *old, path);
    if (const int err = WriteAll(fd.get(), bytes); err != 0) ThrowErrno(err, path);
    if (::fsync(fd.get()) != 0) ThrowErrno(errno, path);
    if (::close(fd.release()) != 0) ThrowErrno(errno, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) ThrowErrno(errno, path);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  // Make the rename itself durable.
  Fd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)::fsync(dir.get());
}

}  // namespace tc
