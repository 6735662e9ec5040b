#include "platform/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/failure.h"

extern char** environ;

namespace tc {

namespace {

// SIGINT and SIGQUIT ignored while the shell runs: Ctrl-C at the shell's prompt is the shell's.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_int_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~IgnoreInterrupts() {
    ::sigaction(SIGINT, &saved_int_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction saved_int_ {}, saved_quit_ {};
};

// posix_spawn's attribute and file action objects, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;

  SpawnSetup(int in_fd, int out_fd) {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (in_fd >= 0 && out_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
      posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
      posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string ShellPath() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

}  // namespace

void SystemShell::Suspend() {
  if (console_ != nullptr) {
    console_->Suspend();
  } else if (view_ != nullptr) {
    view_->Suspend();
  }
}

void SystemShell::Resume() {
  if (console_ != nullptr) {
    console_->Resume();
  } else if (view_ != nullptr) {
    view_->Resume(ConsoleModel());
  }
}

void SystemShell::Run() {
  const std::string path = ShellPath();
  SpawnSetup setup(in_fd_, out_fd_);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  IgnoreInterrupts ignore;
  Suspend();
  pid_t pid;
  const int err = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv, environ);
  if (err != 0) {
    Resume();
    ThrowErrno(err, "shell " + path);
  }
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Resume();
}

}  // namespace tc
