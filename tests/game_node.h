// One line of a multi-line board: the real door binary started in a shared door directory for
// one caller whose line is the door's standard input and output (the port map's "stdio"), or
// one offline utility fed its answers on standard input. The test holds the caller's ends as
// pipes: it types into one and, when it asks for it, reads what the caller receives from the
// other; otherwise that goes to /dev/null. Every wait is a poll() with a deadline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "support/sanitized.h"

namespace tc::e2e {

using test::kSanitized;

// The long loops of the reliability tests run fewer rounds in the sanitizer build.
inline int Rounds(int normal, int sanitized) { return kSanitized ? sanitized : normal; }

// The files of node `n` in `dir`: "NODEn.CFG" naming "DOORn.SYS" for `caller`; krobe.cfg too.
inline void WriteNodeFiles(const DoorDir& dir, int n, const std::string& caller) {
  KrobeCfg cfg;
  dir.Write("krobe.cfg", cfg.Text());
  cfg.drop_file = "DOOR" + std::to_string(n) + ".SYS";
  dir.Write("NODE" + std::to_string(n) + ".CFG", cfg.Text());
  DoorSys drop;
  drop.caller = caller;
  dir.Write(cfg.drop_file, drop.Text());
}

struct NodeOptions {
  std::vector<std::string> args;  // after the program's name: "NODE1.CFG", "RESET"...
  std::string cwd;
  std::vector<std::string> env;  // "NAME=value", on top of the basics
  bool capture_output = false;   // keep standard output and error, for WaitOutput
};

class DoorNode {
 public:
  using Ms = std::chrono::milliseconds;

  explicit DoorNode(const NodeOptions& options) {
    int in[2], out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (options.capture_output && ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {TC_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // The caller's character set fixed at CP437: nothing on the pipe answers the door's question.
    std::vector<std::string> env = {"TERM=dumb", "TZ=UTC", "HOME=/tmp", "PATH=/usr/bin:/bin",
                                    "TUMBLECREST_COM1=stdio", "TUMBLECREST_CHARSET=cp437"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    env.insert(env.end(), options.env.begin(), options.env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int sink = ::open("/dev/null", O_WRONLY);
      ::dup2(in[0], 0);
      ::dup2(options.capture_output ? out[1] : sink, 1);
      ::dup2(options.capture_output ? out[1] : sink, 2);
      if (::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    to_door_ = in[1];
    if (options.capture_output) {
      ::close(out[1]);
      from_door_ = out[0];
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }

  ~DoorNode() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      Reap(true);
    }
    for (int fd : {to_door_, from_door_, pidfd_})
      if (fd >= 0) ::close(fd);
  }
  DoorNode(const DoorNode&) = delete;
  DoorNode& operator=(const DoorNode&) = delete;

  pid_t pid() const { return pid_; }

  // What the caller types (or the sysop answers, for a utility).
  void Send(std::string_view bytes) {
    while (!bytes.empty() && to_door_ >= 0) {
      const ssize_t n = ::write(to_door_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the door is gone
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // The caller's end of the line goes: the door sees the carrier drop.
  void HangUp() {
    if (to_door_ >= 0) ::close(to_door_);
    to_door_ = -1;
  }

  // Everything the caller has received so far (capture_output only).
  const std::string& Output() const { return output_; }
  // Reads until what the caller received since `from` holds `text`; false at the deadline or
  // when the door ends first.
  bool WaitOutput(std::string_view text, size_t from = 0, Ms deadline = Ms(10000)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadOutput(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // Waits for the end of the door up to `deadline` (microseconds are kept), draining what it
  // sends; its exit status (128 + signal when killed), or nullopt while it still runs.
  std::optional<int> WaitExit(std::chrono::microseconds deadline = Ms(10000)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (Reap(false)) {
        // What it sent before its end is still in the pipe.
        while (ReadOutput(0)) {
        }
        return status_;
      }
      const auto left = end - std::chrono::steady_clock::now();
      if (left.count() <= 0) return std::nullopt;
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
      timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
      pollfd fds[2];
      nfds_t n = 0;
      if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
      if (from_door_ >= 0) fds[n++] = {from_door_, POLLIN, 0};
      if (n == 0) {
        // No pidfd on this kernel: look again in a millisecond.
        ts = {0, std::min<long>(ts.tv_nsec + ts.tv_sec * 1000000000L, 1000000L)};
      }
      ::ppoll(fds, n, &ts, nullptr);
      if (from_door_ >= 0) DrainOutput();
    }
  }

  // SIGKILL, and the end reaped.
  void Kill() {
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    Reap(true);
  }

 private:
  bool ReadOutput(int timeout_ms) {
    if (from_door_ < 0) return false;
    pollfd fd{from_door_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::read(from_door_, buf, sizeof buf);
    if (n <= 0) {
      ::close(from_door_);
      from_door_ = -1;
      return false;
    }
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }
  void DrainOutput() {
    pollfd fd{from_door_, POLLIN, 0};
    while (from_door_ >= 0 && ::poll(&fd, 1, 0) > 0 && ReadOutput(0)) {
    }
  }

  bool Reap(bool block) {
    if (reaped_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
    reaped_ = true;
    if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
    return true;
  }

  pid_t pid_ = -1;
  int to_door_ = -1, from_door_ = -1, pidfd_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string output_;
};

}  // namespace tc::e2e
