#include "platform/shell/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/terminal/console.h"
#include "platform/terminal/terminal_device.h"
#include "platform/system/failure.h"
#include "platform/shell/pty_relay.h"
#include "platform/system/stop_signals.h"

extern char** environ;

namespace tc {

namespace {

// A shell hung up by a stop signal that is still there after this long is killed.
constexpr int kHangUpGraceMs = 3000;

// Why the child did not become the shell, sent to the door through a pipe that the exec closes.
enum Stage : char { kTerminalRefused = 't', kExecFailed = 'e' };
struct Report {
  char stage;
  int err;
};

[[noreturn]] void ChildFails(int report_fd, Stage stage) {
  const Report report{stage, errno};
  (void)!::write(report_fd, &report, sizeof report);
  ::_exit(127);
}

// In the child, between fork and exec, so only async-signal-safe calls: a session of its own
// whose controlling terminal is `in_fd` (when it is a terminal, and without taking it from
// another session), every signal at its default, and standard input, output and error there.
[[noreturn]] void BecomeShell(const char* path, char* const argv[], int in_fd, int out_fd,
                              int report_fd) {
  ::setsid();
  if (IsTerminal(in_fd) && ::ioctl(in_fd, TIOCSCTTY, 0) != 0) ChildFails(report_fd, kTerminalRefused);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (out_fd == STDIN_FILENO) out_fd = ::dup(out_fd);
  if ((in_fd != STDIN_FILENO && ::dup2(in_fd, STDIN_FILENO) < 0) ||
      (out_fd != STDOUT_FILENO && ::dup2(out_fd, STDOUT_FILENO) < 0) ||
      ::dup2(out_fd, STDERR_FILENO) < 0) {
    ChildFails(report_fd, kExecFailed);
  }
  // Nothing else of the door's goes with it: not the caller's line, not the door's files.
  (void)::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execve(path, argv, environ);
  ChildFails(report_fd, kExecFailed);
}

void Reap(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Readable once the process has ended; -1 where the system has no process descriptors.
class EndedFd {
 public:
  explicit EndedFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~EndedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  EndedFd(const EndedFd&) = delete;
  EndedFd& operator=(const EndedFd&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits for the shell's end, or for a stop signal; true when the shell ended. A hang-up wakes
// the wait too, and the shell goes on: the visit ends once the sysop has left it.
bool WaitForShell(const EndedFd& ended) {
  if (ended.fd() < 0) return true;  // Reap waits, and a stop signal waits with it
  for (;;) {
    if (ReceivedStopSignal() != 0) return false;
    pollfd fds[2] = {{ended.fd(), POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return true;
    if (fds[0].revents & POLLIN) return true;
    if (fds[1].revents & POLLIN) DrainStopSignalFd();
  }
}

// The door is being stopped: the shell's session is hung up as a closing terminal would, and
// killed if it is still there after a grace time.
void HangUpShell(pid_t pid, const EndedFd& ended) {
  ::kill(-pid, SIGHUP);
  ::kill(-pid, SIGCONT);
  pollfd p{ended.fd(), POLLIN, 0};
  if (ended.fd() < 0 || ::poll(&p, 1, kHangUpGraceMs) <= 0) ::kill(-pid, SIGKILL);
}

}  // namespace

std::string ShellProgram(const std::string& named, const std::string& own, bool sysops_visit) {
  if (!named.empty()) return named;
  if (!sysops_visit) return "";
  return own.empty() ? "/bin/sh" : own;
}

std::optional<pid_t> SystemShell::Start(int in_fd, int out_fd) {
  const std::string& path = program_;
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) ThrowErrno(errno, "shell " + path);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    ThrowErrno(err, "shell " + path);
  }
  if (pid == 0) {
    ::close(report[0]);
    BecomeShell(path.c_str(), argv, in_fd, out_fd, report[1]);
  }
  ::close(report[1]);
  Report got{};
  ssize_t n;
  while ((n = ::read(report[0], &got, sizeof got)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n != static_cast<ssize_t>(sizeof got)) return pid;  // the exec closed the pipe
  Reap(pid);
  if (got.stage == kTerminalRefused) return std::nullopt;
  ThrowErrno(got.err, "shell " + path);
}

void SystemShell::Run() {
  const int in_fd = in_fd_ >= 0 ? in_fd_ : STDIN_FILENO;
  const int out_fd = out_fd_ >= 0 ? out_fd_ : STDOUT_FILENO;
  if (!IsOn()) throw PlatformFailure(kFileNotFound, "shell: none is set");
  console_.Suspend();
  try {
    RunOn(in_fd, out_fd);
  } catch (...) {
    console_.Resume();
    throw;
  }
  console_.Resume();
}

// When the session of a controlling terminal that is no pseudo-terminal ends (a virtual
// console, a serial terminal), the kernel hangs the terminal up for everyone who holds it, the
// door included: such a terminal gets a relay.
void SystemShell::RunOn(int in_fd, int out_fd) {
  if (!IsTerminal(in_fd) || IsPseudoTerminal(in_fd)) {
    if (std::optional<pid_t> pid = Start(in_fd, out_fd)) {
      EndedFd ended(*pid);
      if (!WaitForShell(ended)) HangUpShell(*pid, ended);
      Reap(*pid);
      return;
    }
  }
  // The terminal is another session's, or no pseudo-terminal: the shell gets a terminal of the
  // door's own.
  PtyRelay relay(in_fd, out_fd);
  const std::optional<pid_t> pid = Start(relay.slave(), relay.slave());
  relay.CloseSlave();
  if (!pid) throw PlatformFailure(kDeviceUnavailable, "shell: no terminal of its own");
  EndedFd ended(*pid);
  if (relay.Run(ended.fd()) != PtyRelay::End::kShellEnded) {
    relay.HangUp();
    HangUpShell(*pid, ended);
  }
  Reap(*pid);
}

}  // namespace tc
