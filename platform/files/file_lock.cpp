#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/files/files.h"
#include "platform/files/lock_file_open.h"
#include "platform/system/clock.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

PlatformFailure Busy(const std::string& path, int timeout_ms) {
  return PlatformFailure(kGameFileBusy, path + ": still locked by another node after " +
                                            std::to_string(timeout_ms) + " ms");
}

// True when the lock is now held; false when someone else holds it.
bool TryLock(int fd, const std::string& path) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) ThrowErrno(errno, path);
  }
}

// A blocking flock() in a thread of its own, so that the door's wait for it is one poll() that
// its timeout and its signals can end. The thread owns the descriptor until the lock is handed
// over. Given up first, the wait is ended by a signal to that thread alone, whose handler jumps
// out of flock() (or out of the moment before it, so that no signal is lost), and joined: when
// the object goes, the thread and its descriptors are gone too.
thread_local sigjmp_buf* t_escape = nullptr;

void OnCancel(int) {
  if (t_escape != nullptr) siglongjmp(*t_escape, 1);
}

int CancelSignal() {
  static const int number = [] {
    const int n = SIGRTMIN + 1;
    struct sigaction action {};
    action.sa_handler = OnCancel;
    sigemptyset(&action.sa_mask);
    sigaction(n, &action, nullptr);
    return n;
  }();
  return number;
}

class LockWait {
 public:
  LockWait(int fd, const std::string& path)
      : fd_(fd), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (ready_ < 0) {
      const int err = errno;
      ::close(fd_);
      ThrowErrno(err, path + ": lock wait");
    }
    const int cancel = CancelSignal();
    // Signals stay with the door's own thread, whose poll() they end; the thread unblocks only
    // its cancel signal, and only around flock().
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      thread_ = std::thread([this, cancel] { Block(cancel); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      ::close(fd_);
      ::close(ready_);
      throw PlatformFailure(kGameFileBusy, path + ": no thread to wait for the lock");
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~LockWait() {
    bool done;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      done = done_;
    }
    if (!done) pthread_kill(thread_.native_handle(), CancelSignal());
    thread_.join();
    if (fd_ >= 0) ::close(fd_);  // a lock taken too late is dropped again
    ::close(ready_);
  }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

  int ReadyFd() const { return ready_; }

  // The descriptor holding the lock once it is taken (-1 before); an errno of the wait is
  // thrown.
  int Take(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (error_ != 0) ThrowErrno(error_, path);
    return taken_ ? std::exchange(fd_, -1) : -1;
  }

 private:
  void Block(int cancel) {
    sigjmp_buf escape;
    volatile int result = -1, err = 0;
    if (sigsetjmp(escape, 1) == 0) {
      t_escape = &escape;
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, cancel);
      pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      do {
        result = ::flock(fd_, LOCK_EX);
      } while (result != 0 && errno == EINTR);
      err = result == 0 ? 0 : errno;
      pthread_sigmask(SIG_BLOCK, &only, nullptr);
    } else {
      result = -1;  // cancelled: a lock taken in the last moment is dropped with the descriptor
      err = 0;
    }
    t_escape = nullptr;
    std::lock_guard<std::mutex> hold(mutex_);
    done_ = true;
    taken_ = result == 0;
    error_ = err;
    const uint64_t one = 1;
    (void)!::write(ready_, &one, sizeof one);
  }

  std::mutex mutex_;
  int fd_;
  int ready_;
  std::thread thread_;
  bool done_ = false, taken_ = false;
  int error_ = 0;
};

// True while the descriptor is the file at the name: a lock file removed (or replaced) while it
// was waited for or held locks nothing the next node can see.
bool StillAtName(int fd, const std::string& path) {
  struct stat held, named;
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Locks `fd` (given over: closed on every failure) by `deadline`, which the first wait sets
// `timeout_ms` ahead (0: not yet); `path` names it in failures.
int LockDescriptor(int fd, const std::string& path, Waiter& waiter, long& deadline,
                   int timeout_ms) {
  try {
    if (TryLock(fd, path)) return fd;
  } catch (...) {
    ::close(fd);
    throw;
  }
  const bool first_wait = deadline == 0;
  if (first_wait && timeout_ms > 0) deadline = SystemMonotonicMs() + timeout_ms;
  if (timeout_ms <= 0 || deadline <= SystemMonotonicMs()) {
    ::close(fd);
    throw Busy(path, timeout_ms);
  }
  LockWait wait(fd, path);
  // The first sleep is the whole bound, whatever starting the wait's thread took.
  for (bool whole = first_wait;; whole = false) {
    const long left = whole ? timeout_ms : deadline - SystemMonotonicMs();
    std::vector<WaitFd> fds = {{wait.ReadyFd(), POLLIN}};
    // 0: the time is up (by the waiter's clock); otherwise a signal, the lock or anything else
    // the waiter watches ended the sleep, and the wait goes on to the deadline.
    const int ready = waiter.Poll(fds, static_cast<int>(std::max(left, 0L)));
    if (const int taken = wait.Take(path); taken >= 0) return taken;
    if (ready == 0 || SystemMonotonicMs() >= deadline) break;
  }
  throw Busy(path, timeout_ms);
}

// The directory the lock file is in, which no clean-up removes while it holds the door's files.
int OpenLockDirectory(const std::string& path) {
  const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, path + ": its directory");
  return fd;
}

}  // namespace

FileLock::FileLock(const std::string& path, Waiter& waiter, int timeout_ms) {
  long deadline = 0;
  for (;;) {
    const int fd = LockDescriptor(OpenLockFile(path, true), path, waiter, deadline, timeout_ms);
    if (StillAtName(fd, path)) {
      fd_ = fd;
      break;
    }
    // Someone removed or replaced the file meanwhile: that lock guards nothing; lock the file
    // now at the name, within the same bound.
    ::close(fd);
  }
  // The file alone cannot keep a second node out once it is removed while held: the next node
  // makes a new one. The directory, locked last by every holder (so no two wait on each other),
  // can.
  try {
    dir_fd_ = LockDescriptor(OpenLockDirectory(path), path, waiter, deadline, timeout_ms);
  } catch (...) {
    Release();
    throw;
  }
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), dir_fd_(std::exchange(other.dir_fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    dir_fd_ = std::exchange(other.dir_fd_, -1);
  }
  return *this;
}

void FileLock::Release() {
  // Closing the only descriptor of an open file drops its lock.
  if (dir_fd_ >= 0) ::close(std::exchange(dir_fd_, -1));
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

}  // namespace tc
