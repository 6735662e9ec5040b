// The system's interactive command interpreter, run on the local terminal and waited for.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tc {

class Console;

class Shell {
 public:
  virtual ~Shell() = default;
  // Whether there is a shell to run at all: it is off until the sysop names one.
  virtual bool IsOn() const = 0;
  // Runs the shell and returns when the user leaves it. Throws PlatformFailure when the shell
  // cannot be started.
  virtual void Run() = 0;
};

// The program the sysop's shell runs: `named` (TUMBLECREST_SHELL) where it is not empty; else,
// in the sysop's own test visit at the console (`sysops_visit`), `own` ($SHELL) or /bin/sh; else
// none (empty), and the shell is off.
std::string ShellProgram(const std::string& named, const std::string& own, bool sysops_visit);

// `program` (empty: the shell is off), waited for; its exit status is not looked at. While it
// runs the view gives the terminal back (Suspend). A shell that cannot be started throws
// PlatformFailure with the code of its errno (53 for a missing program).
//
// The shell is wholly the sysop's: it runs in a session of its own, every signal at its default,
// with standard input on the sysop's terminal `in_fd` and standard output and error on `out_fd`
// (-1: the door's own standard input and output). When that terminal can become the shell's
// controlling terminal without being taken from another session, it does, with the shell as its
// foreground process group; otherwise (it is the controlling terminal of the door's session, or
// of any other, or it is no pseudo-terminal, which the end of the shell's session would hang up
// for the door too) the shell gets a pseudo-terminal of the door's own, which the door relays to
// and from the sysop's terminal while the shell runs (platform/shell/pty_relay.h). Either way
// job control works in it and nothing of it can reach another terminal, /dev/tty included.
// Descriptors that are not terminals (tests) are simply its 0, 1 and 2, without a controlling
// terminal.
//
// A stop signal while the shell runs hangs the shell up (SIGHUP to its process group, as a
// closing terminal would; SIGKILL if it is still there a few seconds later) and Run returns;
// the door's next carrier test ends the visit.
class SystemShell : public Shell {
 public:
  // The console's view is suspended and then resumed with the console's screen redrawn.
  SystemShell(Console& console, std::string program, int in_fd = -1, int out_fd = -1)
      : console_(console), program_(std::move(program)), in_fd_(in_fd), out_fd_(out_fd) {}
  bool IsOn() const override { return !program_.empty(); }
  void Run() override;

 private:
  void RunOn(int in_fd, int out_fd);
  // The shell started on the descriptors; nullopt when the terminal is another session's.
  std::optional<pid_t> Start(int in_fd, int out_fd);

  Console& console_;
  std::string program_;
  int in_fd_, out_fd_;
};

}  // namespace tc
