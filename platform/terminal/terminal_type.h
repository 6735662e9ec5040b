// Which terminal type the terminal view draws for: $TERM when terminfo knows it as a screen,
// else the description built into the program, read by ncurses from a terminfo directory of
// the process's own that lives only while the screen is made, else terminfo's xterm or ansi.
// Only the terminal view includes this.
#pragma once

#include <signal.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/terminal/console.h"

namespace tc {

// The built-in description in a terminfo directory of the process's own while the object
// lives: a fresh directory (mkdtemp, mode 0700) under TMPDIR (an absolute path) or /tmp, the
// entry written there anew, and TERMINFO naming the directory meanwhile (then `env`'s again). Everything is taken away at the end. So
// that no signal can end the process while the directory is there, every signal that may be
// blocked is held meanwhile (the process has one thread then) and comes once it is gone.
class BuiltinTerminfoDir {
 public:
  explicit BuiltinTerminfoDir(const TerminalEnvironment& env);
  ~BuiltinTerminfoDir();
  BuiltinTerminfoDir(const BuiltinTerminfoDir&) = delete;
  BuiltinTerminfoDir& operator=(const BuiltinTerminfoDir&) = delete;
  bool active() const { return active_; }

 private:
  sigset_t saved_mask_;
  bool masked_ = false;
  std::string dir_, sub_, file_;
  std::optional<std::string> saved_;
  bool active_ = false;
};

// The type the view draws for: env's TERM when terminfo knows it and it can draw a screen, else the
// built-in description (put in `builtin` for newterm to read), or failing that terminfo's own
// xterm or ansi. With `warnings`, a line there says so. A terminal that is really of another
// ANSI kind (the Linux console) sends some function keys its own way; MakeTerminalKeys knows
// those too. Throws a PlatformFailure when terminfo knows no ANSI terminal at all.
std::string TypeToUse(int fd, const TerminalEnvironment& env, std::FILE* warnings,
                      std::optional<BuiltinTerminfoDir>& builtin);

}  // namespace tc
