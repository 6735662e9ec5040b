#include "platform/shell/pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/system/failure.h"
#include "platform/system/signal_pipe.h"
#include "platform/system/stop_signals.h"
#include "platform/system/waiter.h"
#include "platform/system/write_all.h"

namespace tc {

namespace {

// SIGWINCH while the relay runs: the size is passed on when the relay wakes.
SignalPipe g_winch_pipe;

void OnWinch(int) { g_winch_pipe.Notify(); }

// What the shell wrote just before it ended is read to its end, within reason: a job left
// behind may write on.
constexpr int kLastReads = 256;
// Once every descriptor of the shell's side is closed, no more can come: all of it is read.
constexpr int kEveryRead = INT_MAX;

// The SIGWINCH handler of the relay for its lifetime; the one before (ncurses') learns of a
// change afterwards.
class WinchWatch {
 public:
  WinchWatch() {
    if (!g_winch_pipe.Open()) return;
    installed_ = InstallSignalHandler(SIGWINCH, OnWinch, &saved_);
  }
  ~WinchWatch() {
    if (!installed_) return;
    ::sigaction(SIGWINCH, &saved_, nullptr);
    if (changed_) ::raise(SIGWINCH);
  }
  WinchWatch(const WinchWatch&) = delete;
  WinchWatch& operator=(const WinchWatch&) = delete;
  int fd() const { return installed_ ? g_winch_pipe.Fd() : -1; }
  void Noted() {
    g_winch_pipe.Drain();
    changed_ = true;
  }

 private:
  struct sigaction saved_ {};
  bool installed_ = false, changed_ = false;
};

}  // namespace

PtyRelay::PtyRelay(int term_in, int term_out) : in_(term_in), out_(term_out) {
  have_saved_ = ::tcgetattr(in_, &saved_) == 0;
  winsize size{};
  const bool sized = ::ioctl(in_, TIOCGWINSZ, &size) == 0;
  if (::openpty(&master_, &slave_, nullptr, have_saved_ ? &saved_ : nullptr,
                sized ? &size : nullptr) != 0) {
    ThrowErrno(errno, "pseudo-terminal for the shell");
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyRelay::~PtyRelay() {
  CloseSlave();
  if (master_ >= 0) ::close(master_);
}

void PtyRelay::CloseSlave() {
  if (slave_ >= 0) ::close(slave_);
  slave_ = -1;
}

void PtyRelay::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PtyRelay::CopyWindowSize() {
  winsize size{};
  if (::ioctl(in_, TIOCGWINSZ, &size) == 0) ::ioctl(master_, TIOCSWINSZ, &size);
}

bool PtyRelay::FromShell(int reads) {
  char bytes[4096];
  while (reads > 0) {
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n > 0) {
      // A terminal that has gone takes nothing more; the shell's output is still read.
      (void)WriteAll(out_, std::string_view(bytes, static_cast<size_t>(n)));
      --reads;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every descriptor of the shell's side is closed.
    return n < 0 && errno == EAGAIN;
  }
  return true;
}

void PtyRelay::ToShell() {
  const ssize_t n = ::write(master_, pending_, pending_len_);
  if (n <= 0) return;
  std::memmove(pending_, pending_ + n, pending_len_ - static_cast<size_t>(n));
  pending_len_ -= static_cast<size_t>(n);
}

bool PtyRelay::FromTerminal() {
  const ssize_t n = ::read(in_, pending_ + pending_len_, sizeof pending_ - pending_len_);
  if (n > 0) {
    pending_len_ += static_cast<size_t>(n);
    ToShell();
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

PtyRelay::End PtyRelay::Run(int ended_fd) {
  WinchWatch winch;
  if (have_saved_) {
    termios raw = saved_;
    cfmakeraw(&raw);
    ::tcsetattr(in_, TCSANOW, &raw);
  }
  CopyWindowSize();
  End end = End::kShellEnded;
  bool shell_side_open = true;
  for (;;) {
    enum { kTerm, kMaster, kEnded, kStop, kWinch };
    pollfd fds[5] = {
        // A full buffer waits until the shell has taken some.
        {pending_len_ < sizeof pending_ ? in_ : -1, POLLIN, 0},
        {shell_side_open ? master_ : -1,
         static_cast<short>(POLLIN | (pending_len_ > 0 ? POLLOUT : 0)), 0},
        {ended_fd, POLLIN, 0},
        {StopSignalFd(), POLLIN, 0},
        {winch.fd(), POLLIN, 0},
    };
    if (ReceivedStopSignal() != 0) {
      end = End::kStopSignal;
      break;
    }
    if (::poll(fds, 5, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[kStop].revents & POLLIN) DrainStopSignalFd();  // a hang-up: the shell goes on
    // A new size before the keys of the same wake, so a command typed after it sees it.
    if (fds[kWinch].revents & POLLIN) {
      winch.Noted();
      CopyWindowSize();
    }
    // One read a pass, so a shell that writes without end still gets its keys.
    if (fds[kMaster].revents & POLLIN) shell_side_open = FromShell(1);
    if (fds[kMaster].revents & POLLOUT) ToShell();
    // The shell's side has hung up, but what it wrote last may still wait on the master.
    if (shell_side_open && HangUpEvents(fds[kMaster].revents)) {
      FromShell(kEveryRead);
      shell_side_open = false;
    }
    if (fds[kTerm].revents & POLLIN && !FromTerminal()) fds[kTerm].revents |= POLLHUP;
    if (HangUpEvents(fds[kTerm].revents)) {
      end = End::kTerminalGone;
      break;
    }
    // The shell's last words are on the master already.
    if (fds[kEnded].revents & POLLIN || (ended_fd < 0 && !shell_side_open)) {
      if (shell_side_open) FromShell(kLastReads);
      break;
    }
  }
  if (have_saved_) ::tcsetattr(in_, TCSANOW, &saved_);
  return end;
}

}  // namespace tc
