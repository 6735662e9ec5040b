// The system's interactive command interpreter, run on the local terminal and waited for.
#pragma once

namespace tc {

class Console;
class ConsoleView;

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the shell and returns when the user leaves it. Throws PlatformFailure when the shell
  // cannot be started.
  virtual void Run() = 0;
};

// $SHELL, else /bin/sh, started with posix_spawn and waited for; its exit status is not looked
// at. While it runs the view gives the terminal back (Suspend) and the door ignores SIGINT and
// SIGQUIT, as system() does; the shell gets them back at their defaults. A shell that cannot be
// started throws PlatformFailure with the code of its errno (53 for a missing program).
//
// The shell's standard input, output and error are the door's own, unless `in_fd` and `out_fd`
// name the sysop's terminal (a device other than stdin/stdout): then they become its 0, and 1
// and 2.
class SystemShell : public Shell {
 public:
  // The console's view is suspended and then resumed with the console's screen redrawn.
  explicit SystemShell(Console& console, int in_fd = -1, int out_fd = -1)
      : console_(&console), in_fd_(in_fd), out_fd_(out_fd) {}
  // Only a view: it is resumed on a blank screen, which the door redraws after the shell.
  explicit SystemShell(ConsoleView* view, int in_fd = -1, int out_fd = -1)
      : view_(view), in_fd_(in_fd), out_fd_(out_fd) {}
  void Run() override;

 private:
  void Suspend();
  void Resume();

  Console* console_ = nullptr;
  ConsoleView* view_ = nullptr;
  int in_fd_, out_fd_;
};

}  // namespace tc
