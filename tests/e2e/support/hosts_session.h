// The moving parts of a visit on a modern host, as the test sees them: descriptors it reads as
// bytes arrive (a pseudo-terminal's master, a socket, a pipe), the processes it started, and a
// session that pumps them all in one poll() with a deadline until a condition holds. Nothing
// sleeps; a wait ends early once every process has ended and what they wrote has been read.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/support/door_process.h"

namespace tc::e2e {

// Writes every byte unless the other end has gone (then what it would have read is moot).
inline void WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A descriptor the test reads; what arrives is kept and handed to a sink. Owns the descriptor.
class Channel {
 public:
  using Sink = std::function<void(std::string_view)>;
  Channel() = default;
  Channel(int fd, Sink sink) : fd_(fd), sink_(std::move(sink)) {}
  ~Channel() { Close(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  void Reset(int fd, Sink sink) {
    Close();
    fd_ = fd;
    ended_ = false;
    sink_ = std::move(sink);
  }
  int fd() const { return fd_; }
  // Still able to bring bytes: open and not at its end.
  bool live() const { return fd_ >= 0 && !ended_; }
  const std::string& got() const { return got_; }

  // One read after poll() reported the descriptor; false when nothing came (and at the end:
  // end of file, or EIO from a master whose every slave has closed).
  bool ReadOnce() {
    char buf[65536];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      std::string_view bytes(buf, static_cast<size_t>(n));
      got_.append(bytes);
      if (sink_) sink_(bytes);
      return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
    return false;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool ended_ = false;
  Sink sink_;
  std::string got_;
};

// A process the test started; killed and reaped if the test leaves it running.
class Child {
 public:
  Child() = default;
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Reset(pid_t pid) {
    Kill();
    pid_ = pid;
    reaped_ = false;
  }
  pid_t pid() const { return pid_; }
  // Reaps without waiting; true once the process has ended.
  bool Reap() {
    if (reaped_ || pid_ <= 0) return reaped_;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }
  bool reaped() const { return reaped_; }
  // The exit status, or 128 + the signal that ended it.
  int ExitStatus() const {
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
  }
  bool CoreDumped() const { return WIFSIGNALED(status_) && WCOREDUMP(status_); }
  // Killed by a signal, rather than ended by itself.
  bool Signaled() const { return WIFSIGNALED(status_); }

 private:
  void Kill() {
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

class Session {
 public:
  void Watch(Channel& channel) { channels_.push_back(&channel); }
  void Watch(Child& child) { children_.push_back(&child); }

  // Pumps until `done` holds; false at the deadline, or when every process has ended, all
  // they wrote is read and `done` still fails.
  bool WaitFor(const std::function<bool()>& done, Ms deadline = kDeadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (done()) return true;
      if (AllEnded()) {
        while (Pump(0)) {
        }
        return done();
      }
      auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      Pump(static_cast<int>(std::min<long>(left.count(), 100)));
    }
  }

 private:
  bool AllEnded() {
    bool ended = true;
    for (Child* child : children_) ended &= child->Reap();
    return ended;
  }
  // One poll over the live channels; true when bytes came.
  bool Pump(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<Channel*> polled;
    for (Channel* channel : channels_) {
      if (!channel->live()) continue;
      fds.push_back({channel->fd(), POLLIN, 0});
      polled.push_back(channel);
    }
    bool got = false;
    if (fds.empty()) {
      if (timeout_ms > 0) ::poll(nullptr, 0, std::min(timeout_ms, 10));
      return got;
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) > 0) {
      for (size_t i = 0; i < fds.size(); ++i)
        if (fds[i].revents) got |= polled[i]->ReadOnce();
    }
    return got;
  }

  std::vector<Channel*> channels_;
  std::vector<Child*> children_;
};

}  // namespace tc::e2e
