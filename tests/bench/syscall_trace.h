// The system calls of a running door, from strace attached to it (every thread, strings left
// out), and what they cost one screen: counted from the read that takes the key which asks for
// the screen up to the first call that sleeps after the screen's last write, both included.
// The idle passes before the key and after that sleep are not counted.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/door_run.h"

namespace tc::bench {

// One line of strace's log.
struct Syscall {
  std::string name;
  std::string args;  // between the parentheses, as far as the line has them
  std::optional<long> result;
  bool unfinished = false;  // the call goes on in a later "resumed" line, or never returns
};

// A call of the log, or nullopt for what is not the start of one: signals, exits, resumed ends.
inline std::optional<Syscall> ParseSyscall(const std::string& line) {
  size_t at = line.find_first_not_of("0123456789 ");  // the thread's id, with -f
  if (at == std::string::npos || line.compare(at, 3, "---") == 0 ||
      line.compare(at, 3, "+++") == 0 || line.compare(at, 4, "<...") == 0)
    return std::nullopt;
  size_t open = line.find('(', at);
  if (open == std::string::npos) return std::nullopt;
  Syscall call;
  call.name = line.substr(at, open - at);
  size_t unfinished = line.rfind(" <unfinished ...>");
  // strace pads the result to a column: ")   = 1".
  size_t equals = line.rfind(" = ");
  size_t close = equals == std::string::npos ? equals : line.rfind(')', equals);
  if (unfinished != std::string::npos) {
    call.unfinished = true;
    call.args = line.substr(open + 1, unfinished - open - 1);
  } else if (close != std::string::npos && close > open) {
    call.args = line.substr(open + 1, close - open - 1);
    const char* value = line.c_str() + equals + 3;
    char* end = nullptr;
    long result = std::strtol(value, &end, 10);
    if (end != value) call.result = result;
  } else {
    call.unfinished = true;  // cut off by the detach
    call.args = line.substr(open + 1);
  }
  return call;
}

// The descriptor a call works on, when its first argument is one.
inline std::optional<int> FirstFd(const Syscall& call) {
  char* end = nullptr;
  long fd = std::strtol(call.args.c_str(), &end, 10);
  if (end == call.args.c_str()) return std::nullopt;
  return static_cast<int>(fd);
}

inline bool IsWrite(const Syscall& call) {
  static const std::set<std::string> names = {"write",   "writev",  "pwrite64", "pwritev",
                                              "pwritev2", "sendto", "sendmsg",  "sendmmsg"};
  return names.count(call.name) > 0;
}
inline bool IsRead(const Syscall& call) {
  static const std::set<std::string> names = {"read", "readv", "recvfrom", "recvmsg"};
  return names.count(call.name) > 0;
}

// The arguments of a call as strace writes them, split at the commas outside brackets.
inline std::vector<std::string> Arguments(const std::string& args) {
  std::vector<std::string> out(1);
  int depth = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    char c = args[i];
    if (c == '[' || c == '{' || c == '(') ++depth;
    if (c == ']' || c == '}' || c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.emplace_back();
      if (i + 1 < args.size() && args[i + 1] == ' ') ++i;
      continue;
    }
    out.back() += c;
  }
  return out;
}

// A call that may sleep: a wait with a timeout other than zero (or none), or a sleep.
inline bool Sleeps(const Syscall& call) {
  static const std::set<std::string> sleeps = {"nanosleep", "clock_nanosleep", "pause",
                                               "restart_syscall"};
  // Where each wait's timeout is among its arguments.
  static const std::map<std::string, size_t> waits = {
      {"poll", 2},     {"ppoll", 2},       {"select", 4},      {"pselect6", 4},
      {"epoll_wait", 3}, {"epoll_pwait", 3}, {"epoll_pwait2", 3}};
  if (sleeps.count(call.name)) return true;
  auto wait = waits.find(call.name);
  if (wait == waits.end()) return false;
  std::vector<std::string> args = Arguments(call.args);
  if (args.size() <= wait->second) return true;  // cut off by the detach: it was waiting
  const std::string& timeout = args[wait->second];
  return timeout != "0" && timeout != "{tv_sec=0, tv_nsec=0}" &&
         timeout != "{tv_sec=0, tv_usec=0}";
}

struct ScreenCost {
  long syscalls = 0;
  long caller_writes = 0;  // on the descriptors of the caller's end
  long writes = 0;         // on any descriptor
};

// The cost of the screen in a log, as the header says; `caller_fds` are the door's
// descriptors of the caller's end, which the key is read from.
inline ScreenCost CountScreen(const std::vector<Syscall>& calls, const std::set<int>& caller_fds) {
  auto on_caller = [&](const Syscall& call) {
    auto fd = FirstFd(call);
    return fd && caller_fds.count(*fd);
  };
  size_t first = calls.size(), last_write = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (first == calls.size() && IsRead(calls[i]) && on_caller(calls[i]) &&
        calls[i].result.value_or(0) > 0)
      first = i;
    if (first < calls.size() && IsWrite(calls[i])) last_write = i;
  }
  if (first == calls.size() || last_write == calls.size())
    throw std::runtime_error("the trace holds no key read and screen written");
  size_t end = last_write;
  while (end + 1 < calls.size() && !Sleeps(calls[end])) ++end;
  ScreenCost cost;
  for (size_t i = first; i <= end; ++i) {
    ++cost.syscalls;
    if (!IsWrite(calls[i])) continue;
    ++cost.writes;
    if (on_caller(calls[i])) ++cost.caller_writes;
  }
  return cost;
}

inline std::vector<Syscall> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::vector<Syscall> calls;
  for (std::string line; std::getline(in, line);)
    if (auto call = ParseSyscall(line)) calls.push_back(*call);
  return calls;
}

// strace attached to a process and all its threads, logging to a file, for as long as the
// object lives.
class Strace {
 public:
  // Returns once strace says it has attached.
  Strace(const std::string& strace, pid_t pid, std::string log) : log_(std::move(log)) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {strace, "-f", "-s", "0", "-o", log_, "-p",
                                     std::to_string(pid)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    WaitAttached(err[0]);
    ::close(err[0]);
  }
  ~Strace() { Detach(); }
  Strace(const Strace&) = delete;
  Strace& operator=(const Strace&) = delete;

  // Detaches and waits until the log is complete; the calls logged.
  std::vector<Syscall> Detach() {
    if (pid_ > 0) {
      ::kill(pid_, SIGINT);
      int status;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return ReadTrace(log_);
  }

 private:
  void WaitAttached(int err) {
    std::string said;
    auto end = Clock::now() + kDeadline;
    while (said.find("attached") == std::string::npos) {
      auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
      pollfd fd{err, POLLIN, 0};
      char buf[4096];
      ssize_t n = left > 0 && ::poll(&fd, 1, static_cast<int>(left)) > 0
                      ? ::read(err, buf, sizeof buf)
                      : 0;
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("strace did not attach: " + said);
      said.append(buf, static_cast<size_t>(n));
    }
  }

  std::string log_;
  pid_t pid_ = -1;
};

}  // namespace tc::bench
