// The terminal view's set-up and hand-back: the locale made UTF-8 while the terminal is ours,
// the ncurses screen made for the type terminal_type chooses and put in its running state, the
// terminal handed to the shell and taken back, and the screen given back at the end with the
// last picture kept. The drawing itself is in terminal_drawing.cpp.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/system/failure.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/terminal_view.h"

namespace tc {

namespace {

bool CtypeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A stream on a copy of `fd`, so that closing it leaves the caller's descriptor open.
File OpenStream(int fd, const char* mode) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) ThrowErrno(errno, "terminal");
  FILE* f = ::fdopen(copy, mode);
  if (f == nullptr) {
    const int err = errno;
    ::close(copy);
    ThrowErrno(err, "terminal");
  }
  return File(f);
}

std::vector<TerminalView*>& LiveViews() {
  static std::vector<TerminalView*> views;
  return views;
}

TerminalView* LiveView(int in_fd) {
  auto& views = LiveViews();
  auto it = std::find_if(views.rbegin(), views.rend(),
                         [in_fd](TerminalView* v) { return v->in_fd() == in_fd; });
  return it == views.rend() ? nullptr : *it;
}

}  // namespace

Utf8Ctype::Utf8Ctype() {
  if (CtypeIsUtf8()) {
    utf8_ = true;
    return;
  }
  saved_ = std::setlocale(LC_CTYPE, nullptr);
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && CtypeIsUtf8()) {
      utf8_ = changed_ = true;
      return;
    }
  }
  std::setlocale(LC_CTYPE, saved_.c_str());
}

Utf8Ctype::~Utf8Ctype() {
  if (changed_) std::setlocale(LC_CTYPE, saved_.c_str());
}

TerminalView::TerminalView(int in_fd, int out_fd, const TerminalEnvironment& env,
                           std::FILE* warnings)
    : in_fd_(in_fd), in_(OpenStream(in_fd, "r")), out_(OpenStream(out_fd, "w")) {
  {
    std::optional<BuiltinTerminfoDir> builtin;  // read by newterm, gone afterwards
    const std::string term = TypeToUse(out_fd, env, warnings, builtin);
    if ((screen_ = newterm(term.c_str(), out_.get(), in_.get())) == nullptr) {
      throw PlatformFailure(kDeviceUnavailable, "terminal: cannot use TERM " + term);
    }
  }
  set_term(screen_);
  raw();  // Ctrl-C, Ctrl-Z and Ctrl-S are keys for the door, not signals
  noecho();
  nonl();  // Enter gives CR (13), as on the PC
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  SetUpColors();
  LiveViews().push_back(this);
  // Until its first return from endwin, ncurses writes out its buffer at every move of the
  // cursor, so a refresh would leave in a write a line. One round trip at once puts it in its
  // running state, and every refresh after leaves in one write as far as its buffer allows.
  endwin();
  Changed(shown_);
  Flush();
}

TerminalView::~TerminalView() {
  auto& views = LiveViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  Flush();
  set_term(screen_);
  endwin();
  KeepLastScreen();
  delscreen(screen_);
}

void TerminalView::SetUpColors() {
  if (!has_colors()) return;
  start_color();
  colors_ = true;
  sixteen_ = COLORS >= 16;
}

// The shell runs on the door's screen, as on the PC: the banner drawn before it stays in view
// and the shell's prompt follows it. endwin would leave the alternate screen and blank the last
// row, so the terminal is handed over by hand: keypad and cursor back to normal, the shell's
// tty modes, the cursor where the door left it.
void TerminalView::Suspend() {
  if (suspended_) return;
  set_term(screen_);
  def_prog_mode();
  keypad_was_on_ = is_keypad(stdscr);
  if (keypad_was_on_) keypad(stdscr, FALSE);
  curs_set(1);
  cursor_visible_ = -1;
  wrefresh(stdscr);
  reset_shell_mode();
  suspended_ = true;
}

void TerminalView::Resume(const ConsoleModel& model) {
  if (!suspended_) return;
  set_term(screen_);
  reset_prog_mode();
  if (keypad_was_on_) keypad(stdscr, TRUE);
  suspended_ = false;
  redraw_all_ = true;  // whatever the shell left is on the terminal now
  cursor_visible_ = -1;
  Changed(model);
  Flush();
}

std::unique_ptr<ConsoleView> MakeTerminalView(int in_fd, int out_fd,
                                              const TerminalEnvironment& env,
                                              std::FILE* warnings) {
  return std::make_unique<TerminalView>(in_fd, out_fd, env, warnings);
}

SCREEN* CurrentTerminalScreen(int in_fd) {
  TerminalView* view = LiveView(in_fd);
  if (view == nullptr) return nullptr;
  set_term(view->screen());
  return view->screen();
}

void RedrawTerminal(int in_fd) {
  if (TerminalView* view = LiveView(in_fd)) view->Redraw();
}

}  // namespace tc
