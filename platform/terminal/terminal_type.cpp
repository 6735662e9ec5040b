// The terminal type the view draws for, and the private terminfo directory that holds the
// built-in description while ncurses reads it.
#include "platform/terminal/terminal_type.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/system/failure.h"
#include "platform/terminal/builtin_terminal.h"
#include "platform/terminal/terminal_screen.h"

#include <term.h>  // last: it defines a macro for every terminfo capability

namespace tc {

namespace {

// Whether terminfo knows `term` as a terminal that can place the cursor ("dumb" cannot). Asked
// before newterm, which keeps memory when it fails.
bool TerminalTypeKnown(const char* term, int fd) {
  TERMINAL* const current = cur_term;
  int err = 0;
  if (setupterm(term, fd, &err) != OK) return false;
  const char* const cup = cursor_address;
  const bool draws = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
  TERMINAL* const probe = set_curterm(current);
  del_curterm(probe);
  return draws;
}

}  // namespace

BuiltinTerminfoDir::BuiltinTerminfoDir(const TerminalEnvironment& env) {
  const BuiltinTerminalEntry entry = BuiltinTerminal();
  const size_t slash = entry.path.find('/');
  if (entry.bytes.empty() || slash == std::string_view::npos) return;
  // Faults of the program's own are not held: they would end it all the same.
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
    sigdelset(&held, fault);
  masked_ = ::pthread_sigmask(SIG_BLOCK, &held, &saved_mask_) == 0;
  std::string dir =
      (env.TmpDir.starts_with('/') ? env.TmpDir : "/tmp") + "/tumblecrest-terminfo.XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) return;
  dir_ = dir;
  if (::mkdir((dir_ + "/" + std::string(entry.path.substr(0, slash))).c_str(), 0700) != 0) {
    return;
  }
  sub_ = dir_ + "/" + std::string(entry.path.substr(0, slash));
  const std::string file = dir_ + "/" + std::string(entry.path);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  file_ = file;
  const bool whole = ::write(fd, entry.bytes.data(), entry.bytes.size()) ==
                     static_cast<ssize_t>(entry.bytes.size());
  if (::close(fd) != 0 || !whole) return;
  if (!env.TermInfo.empty()) saved_ = env.TermInfo;
  active_ = ::setenv("TERMINFO", dir_.c_str(), 1) == 0;
}

BuiltinTerminfoDir::~BuiltinTerminfoDir() {
  if (active_) {
    if (saved_) {
      ::setenv("TERMINFO", saved_->c_str(), 1);
    } else {
      ::unsetenv("TERMINFO");
    }
  }
  if (!file_.empty()) ::unlink(file_.c_str());
  if (!sub_.empty()) ::rmdir(sub_.c_str());
  if (!dir_.empty()) ::rmdir(dir_.c_str());
  if (masked_) ::pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

std::string TypeToUse(int fd, const TerminalEnvironment& env, std::FILE* warnings,
                      std::optional<BuiltinTerminfoDir>& builtin) {
  const std::string& term = env.Term;
  if (!term.empty() && TerminalTypeKnown(term.c_str(), fd)) return term;
  const auto warn = [&](const char* what) {
    if (warnings == nullptr) return;
    const std::string why = term.empty() ? std::string("TERM is not set")
                                         : "terminal type \"" + term + "\" cannot be used";
    std::fprintf(warnings, "tumblecrest: %s; drawing for an ANSI terminal (%s)\n", why.c_str(),
                 what);
  };
  builtin.emplace(env);
  if (builtin->active() && TerminalTypeKnown(kBuiltinTerminalName, fd)) {
    warn("the built-in description");
    return kBuiltinTerminalName;
  }
  builtin.reset();
  for (const char* known : {"xterm", "ansi"}) {
    if (!TerminalTypeKnown(known, fd)) continue;
    warn(known);
    return known;
  }
  throw PlatformFailure(kDeviceUnavailable, "terminal: terminfo knows no ANSI terminal");
}

}  // namespace tc
