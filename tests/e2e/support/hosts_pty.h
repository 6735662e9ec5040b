// A program run on a pseudo-terminal of 80 by 25 (unless told another size) that is the caller's terminal: its standard
// input, output and error are the slave, the test holds the master, types into it and reads
// what arrives into a Screen (raw CP437 with ANSI sequences, as a BBS caller's terminal takes
// it). The terminal starts in the ordinary cooked mode a host's line discipline gives.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/hosts_session.h"
#include "e2e/support/screen.h"

namespace tc::e2e {

struct PtyOptions {
  std::string program;            // a path
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // the whole environment, NAME=value
  std::string cwd;
  // The test keeps a descriptor of the slave, so the terminal and its mode outlive the program.
  bool keep_slave = false;
  // The program runs in a session of its own, so the terminal is not its controlling terminal
  // and a hang-up sends it no SIGHUP. A go-between in the terminal's session waits for it and
  // ends with its status (128 + the signal that ended it).
  bool own_session = false;
  // How the screen reads the bytes: CP437, as a caller's terminal, or UTF-8, as the sysop's
  // terminal that the door draws its console on.
  Screen::Encoding encoding = Screen::Encoding::kCp437;
  // The window's size, set on the terminal (TIOCSWINSZ) before the program starts.
  unsigned short rows = 25, cols = 80;
};

class PtyProgram {
 public:
  explicit PtyProgram(const PtyOptions& options) : screen_(options.encoding) {
    std::vector<std::string> args = {options.program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    termios mode = Cooked();
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.cols;
    int master = -1;
    char name[256];
    pid_t pid = ::forkpty(&master, name, &mode, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
      if (options.own_session) RunInOwnSession();
      if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    terminal_.Reset(master, [this](std::string_view bytes) { screen_.Write(bytes); });
    child_.Reset(pid);
    if (options.keep_slave) {
      slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (slave_ < 0) throw std::runtime_error("cannot open the pty's slave");
    }
  }
  ~PtyProgram() {
    if (slave_ >= 0) ::close(slave_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // The mode a fresh pseudo-terminal has: echo, line editing, signal keys, CR to NL on input,
  // NL to CR NL on output.
  static termios Cooked() {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::close(slave);
    ::close(master);
    return mode;
  }

  Screen& screen() { return screen_; }
  Channel& terminal() { return terminal_; }
  Child& child() { return child_; }

  // Keys typed on the terminal.
  void Type(std::string_view bytes) {
    if (terminal_.fd() >= 0) WriteAllTo(terminal_.fd(), bytes);
  }
  // The caller hangs up: the master is closed, the slave's side sees the hang-up.
  void HangUp() { terminal_.Close(); }

  // The terminal's mode as the program has set it (the master reports its slave's settings);
  // after the program has ended only with keep_slave.
  termios Mode() const {
    termios mode{};
    int fd = slave_ >= 0 ? slave_ : terminal_.fd();
    if (fd < 0 || ::tcgetattr(fd, &mode) != 0) throw std::runtime_error("tcgetattr failed");
    return mode;
  }

 private:
  // In the go-between: returns in the program's own process, never in the go-between.
  static void RunInOwnSession() {
    ::signal(SIGHUP, SIG_IGN);
    pid_t program = ::fork();
    if (program < 0) ::_exit(125);
    if (program == 0) {
      ::signal(SIGHUP, SIG_DFL);
      ::setsid();
      return;
    }
    int status = 0;
    while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  Screen screen_;
  Channel terminal_;
  Child child_;
  int slave_ = -1;
};

}  // namespace tc::e2e
