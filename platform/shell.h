// The system's interactive command interpreter, run on the local terminal and waited for.
#pragma once

namespace tc {

class ConsoleView;

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the shell and returns when the user leaves it. Throws PlatformFailure when the shell
  // cannot be started.
  virtual void Run() = 0;
};

// $SHELL, else /bin/sh, with the terminal handed over by `view` for the time it runs.
class SystemShell : public Shell {
 public:
  explicit SystemShell(ConsoleView* view) : view_(view) {}
  void Run() override;

 private:
  ConsoleView* view_;
};

}  // namespace tc
