// The sysop's own terminal for a door whose standard input and output are the caller's.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "e2e/support/hosts_session.h"
#include "e2e/support/screen.h"

namespace tc::e2e {

// The sysop's own terminal, named by TUMBLECREST_CONSOLE: the console is drawn there (ncurses,
// UTF-8) and its keys are read there; the test answers the terminal's queries as a terminal
// would.
class SysopTerminal {
 public:
  SysopTerminal() : screen_(Screen::Encoding::kUtf8) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    char name[256];
    if (::openpty(&master, &slave_, name, nullptr, &size) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    name_ = name;
    terminal_.Reset(master, [this](std::string_view bytes) { screen_.Write(bytes); });
    screen_.OnReply([this](std::string_view bytes) { Keys(bytes); });
  }
  ~SysopTerminal() {
    if (holder_ > 0) {
      ::kill(holder_, SIGKILL);
      ::waitpid(holder_, nullptr, 0);
    }
    ::close(slave_);
  }

  // Another session takes the terminal as its controlling terminal and keeps it (a sysop's
  // login shell sitting in it, say).
  void HeldByAnotherSession() {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    holder_ = ::fork();
    if (holder_ < 0) throw std::runtime_error("fork failed");
    if (holder_ == 0) {
      ::setsid();
      const int fd = ::open(name_.c_str(), O_RDWR);
      (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 'n';
    const bool held = ::read(ready[0], &got, 1) == 1 && got == 'y';
    ::close(ready[0]);
    if (!held) throw std::runtime_error("the terminal could not be held");
  }

  const std::string& name() const { return name_; }
  Screen& screen() { return screen_; }
  Channel& terminal() { return terminal_; }
  void Keys(std::string_view bytes) { WriteAllTo(terminal_.fd(), bytes); }

 private:
  Screen screen_;
  Channel terminal_;
  int slave_ = -1;  // held, so the terminal stays while the door opens it
  pid_t holder_ = -1;
  std::string name_;
};

}  // namespace tc::e2e
