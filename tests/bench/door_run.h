// One run of the real door binary for the benchmark, reached the way a caller reaches it: at the
// console of a LOCAL visit, on a serial line whose modem registers are a port file, on the
// caller's pseudo-terminal as standard input and output, or on a telnet socket (loopback TCP).
// The run owns a fresh door directory, the processes' descriptors and the bytes the caller's end
// has received (also as text, control sequences taken out, to find a prompt in). It never
// sleeps: every wait is a poll() with a deadline; the timing is taken at the poll's return.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"

namespace tc::bench {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;
// Long enough for a loaded machine; a working door never comes near it.
inline constexpr Ms kDeadline{10000};

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

enum class Mode { kLocal, kPortFile, kStdio, kTelnet };
inline constexpr Mode kModes[] = {Mode::kLocal, Mode::kPortFile, Mode::kStdio, Mode::kTelnet};

inline const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kLocal: return "LOCAL";
    case Mode::kPortFile: return "port file";
    case Mode::kStdio: return "stdio";
    case Mode::kTelnet: return "telnet";
  }
  return "?";
}

// Takes the terminal's control sequences (CSI, OSC, two- and three-byte escapes) and control
// bytes out of a byte stream fed in pieces, so that a prompt drawn in colour, or by ncurses with
// cursor moves, is found as the words it shows.
class TextOnly {
 public:
  void Feed(std::string_view bytes, std::string& text) {
    for (char c : bytes) Take(static_cast<unsigned char>(c), text);
  }

 private:
  enum class State { kText, kEscape, kCsi, kOsc, kIntermediate };
  void Take(unsigned char c, std::string& text) {
    switch (state_) {
      case State::kText:
        if (c == 0x1b) state_ = State::kEscape;
        else if (c >= ' ' && c != 0x7f) text += static_cast<char>(c);
        break;
      case State::kEscape:
        state_ = c == '['                ? State::kCsi
                 : c == ']'              ? State::kOsc
                 : (c >= 0x20 && c < 0x30) ? State::kIntermediate
                                         : State::kText;
        break;
      case State::kCsi:
        if (c >= 0x40 && c <= 0x7e) state_ = State::kText;
        break;
      case State::kOsc:
        if (c == 7 || c == 0x1b) state_ = State::kText;
        break;
      case State::kIntermediate:
        if (c >= 0x30) state_ = State::kText;
        break;
    }
  }
  State state_ = State::kText;
};

// The environment of every run: the terminal's basics and nothing of the caller's shell; the
// caller's character set fixed at CP437, so that no run waits for a terminal's answer.
inline std::vector<std::string> BaseEnvironment() {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TZ=UTC",
          "HOME=/tmp",           "SHELL=/bin/sh", "PATH=/usr/local/bin:/usr/bin:/bin",
          "TUMBLECREST_CHARSET=cp437"};
}

class DoorRun {
 public:
  // Writes the door directory for `mode` and starts `binary` in it; the clock of the start to
  // the first byte runs from just before the fork. With `shared`, the door runs as node `node`
  // of that door directory (its krobe.cfg and comb.dat written by the caller), for a caller
  // named "Node <node>".
  DoorRun(const std::string& binary, Mode mode, const std::filesystem::path& shared = {},
          int node = 1)
      : mode_(mode), cwd_(shared.empty() ? std::filesystem::path(dir_.path()) : shared) {
    std::vector<std::string> args = {binary};
    std::vector<std::string> env = BaseEnvironment();
    if (shared.empty()) {
      PrepareDirectory(args, env);
    } else {
      PrepareNode(node, args, env);
    }
    if (mode == Mode::kTelnet) {
      SpawnOnSocket(args, env);
    } else {
      SpawnOnTerminal(args, env);
    }
  }
  ~DoorRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {caller_fd_, console_fd_, line_slave_fd_})
      if (fd >= 0) ::close(fd);
  }
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  Mode mode() const { return mode_; }
  pid_t pid() const { return pid_; }
  const e2e::DoorDir& dir() const { return dir_; }
  // What the caller's end has shown, control sequences taken out, and every byte as it came.
  const std::string& text() const { return text_; }
  const std::string& raw() const { return raw_; }
  // Milliseconds from the fork to the first byte on the caller's end (the console in LOCAL).
  double FirstByteMs() const { return MsBetween(started_, first_byte_); }
  // When the latest bytes reached the caller's end.
  Clock::time_point last_read() const { return last_read_; }

  // Keys typed at the caller's end (the console's keyboard in LOCAL).
  void Type(std::string_view keys) {
    while (!keys.empty()) {
      ssize_t n = ::write(caller_fd_, keys.data(), keys.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the door's end of the caller's line is gone");
      keys.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Pumps until the caller's end has shown `words` after text position `from`.
  void WaitFor(std::string_view words, size_t from = 0) {
    WaitUntil([&] { return text_.find(words, from) != std::string::npos; },
              "\"" + std::string(words) + "\"");
  }
  // Pumps until the caller's end has received more than `from` bytes.
  void WaitBytes(size_t from) {
    WaitUntil([&] { return raw_.size() > from; }, "more bytes");
  }
  void WaitFirstByte() {
    WaitUntil([&] { return first_byte_ != Clock::time_point{}; }, "a first byte");
  }
  // Pumps until nothing has come for `quiet` on any of the door's descriptors.
  void Settle(Ms quiet) {
    while (Pump({this}, static_cast<int>(quiet.count()))) {
    }
  }

  // The door's descriptors of the caller's end (the pseudo-terminal's slave, or the socket).
  std::set<int> CallerFds() const {
    std::set<int> fds;
    std::string dir = "/proc/" + std::to_string(pid_) + "/fd";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      auto target = std::filesystem::read_symlink(entry.path(), ec);
      if (!ec && target.string() == caller_target_)
        fds.insert(std::stoi(entry.path().filename().string()));
    }
    return fds;
  }

  // The serial line's modem status register, in the port file (a port-file run only).
  void SetModemStatus(uint8_t value) const {
    int fd = ::open(ports_.c_str(), O_WRONLY | O_CLOEXEC);
    bool done = fd >= 0 && ::pwrite(fd, &value, 1, e2e::PortFile::kCom1Status) == 1;
    if (fd >= 0) ::close(fd);
    if (!done) throw std::runtime_error("cannot write the port file " + ports_);
  }

  // Milliseconds until the door has exited, reading what it shows meanwhile; nullopt when it
  // is still running after `limit`. The door is reaped.
  std::optional<double> WaitExit(Ms limit) {
    const auto from = Clock::now(), end = from + limit;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) throw std::runtime_error("pidfd_open failed");
    std::optional<double> took;
    for (auto left = end - from; !took && left.count() > 0; left = end - Clock::now()) {
      std::vector<pollfd> fds = {{pidfd, POLLIN, 0}};
      if (!ended_) fds.push_back({caller_fd_, POLLIN, 0});
      if (console_fd_ >= 0 && console_open_) fds.push_back({console_fd_, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), static_cast<int>(std::chrono::ceil<Ms>(left).count())) <= 0)
        continue;
      const auto now = Clock::now();
      for (const pollfd& fd : fds) {
        if (fd.revents == 0) continue;
        if (fd.fd == pidfd) took = MsBetween(from, now);
        else if (fd.fd == caller_fd_) ReadCaller(now);
        else DrainConsole();
      }
    }
    ::close(pidfd);
    if (took) {
      int status;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return took;
  }

  // One poll over every descriptor of `runs`, reading what has come; true when bytes came.
  static bool Pump(const std::vector<DoorRun*>& runs, int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<std::pair<DoorRun*, bool>> owners;  // the run, and whether it is its caller's end
    for (DoorRun* run : runs) {
      if (run->caller_fd_ >= 0 && !run->ended_) {
        fds.push_back({run->caller_fd_, POLLIN, 0});
        owners.emplace_back(run, true);
      }
      if (run->console_fd_ >= 0 && run->console_open_) {
        fds.push_back({run->console_fd_, POLLIN, 0});
        owners.emplace_back(run, false);
      }
    }
    if (fds.empty()) {  // every door has gone: the time still passes, in one sleep
      ::poll(nullptr, 0, timeout_ms);
      return false;
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
    const auto now = Clock::now();
    bool got = false;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto [run, caller] = owners[i];
      got |= caller ? run->ReadCaller(now) : run->DrainConsole();
    }
    return got;
  }

 private:
  void PrepareDirectory(std::vector<std::string>& args, std::vector<std::string>& env) {
    e2e::KrobeCfg cfg;
    dir_.Write("krobe.cfg", cfg.Text());
    dir_.Write("comb.dat", e2e::CombDat{}.Text());
    if (mode_ == Mode::kLocal) {
      args.push_back("LOCAL");
      return;
    }
    // A caller on COM1, as the node's BBS names it.
    dir_.Write("NODE1.CFG", cfg.Text());
    dir_.Write(cfg.drop_file, e2e::DoorSys{}.Text());
    args.push_back("NODE1.CFG");
    if (mode_ == Mode::kPortFile) {
      OpenSerialLine(env);
    } else {
      env.push_back(mode_ == Mode::kStdio ? "TUMBLECREST_COM1=stdio" : "TUMBLECREST_COM1=telnet");
    }
  }

  void PrepareNode(int node, std::vector<std::string>& args, std::vector<std::string>& env) {
    const std::string n = std::to_string(node);
    e2e::KrobeCfg cfg;
    // Not DOORn.SYS: a drop file named DOOR32.SYS would be read as one whatever line 6 says.
    cfg.drop_file = "NODE" + n + ".SYS";
    e2e::DoorSys drop;
    drop.caller = "Node " + n;
    WriteFile(cwd_ / ("NODE" + n + ".CFG"), cfg.Text());
    WriteFile(cwd_ / cfg.drop_file, drop.Text());
    args.push_back("NODE" + n + ".CFG");
    env.push_back(mode_ == Mode::kStdio ? "TUMBLECREST_COM1=stdio" : "TUMBLECREST_COM1=telnet");
  }
  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
  }

  // A pseudo-terminal pair stands in for the serial port, its modem registers in a port file
  // with carrier up. The slave stays open here so the line outlives the door's opening of it.
  void OpenSerialLine(std::vector<std::string>& env) {
    char name[256];
    int master = -1;
    if (::openpty(&master, &line_slave_fd_, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(line_slave_fd_, F_SETFD, FD_CLOEXEC);
    caller_fd_ = master;
    caller_target_ = name;
    e2e::PortFile ports(dir_ / "ioports");
    ports_ = ports.path();
    ports.Set(e2e::PortFile::kCom1Status, e2e::PortFile::kCarrierUp);
    env.push_back(std::string("TUMBLECREST_COM1=") + name);
    env.push_back("TUMBLECREST_IOPORTS=" + ports.path());
  }

  // The door on a pseudo-terminal of 80 by 25 that is its standard input, output and
  // controlling terminal: the sysop's console, or with stdio the caller's terminal.
  void SpawnOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    char name[256];
    started_ = Clock::now();
    pid_ = ::forkpty(&master, name, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) Exec(args, env);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (mode_ == Mode::kPortFile) {
      console_fd_ = master;
    } else {
      caller_fd_ = master;
      caller_target_ = name;
    }
  }

  // The door on the accepted end of a loopback TCP connection, as its standard input and
  // output, in a session of its own without a terminal (a headless console); the caller holds
  // the connecting end.
  void SpawnOnSocket(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no loopback socket to listen on");
    caller_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller_fd_ < 0 || ::connect(caller_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0)
      throw std::runtime_error("cannot connect on loopback");
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    struct stat st {};
    if (accepted < 0 || ::fstat(accepted, &st) != 0) throw std::runtime_error("accept failed");
    caller_target_ = "socket:[" + std::to_string(st.st_ino) + "]";
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::setsid();
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(accepted, 0);
      ::dup2(accepted, 1);
      ::dup2(null, 2);
      Exec(args, env);
    }
    ::close(accepted);
  }

  [[noreturn]] void Exec(const std::vector<std::string>& args,
                         const std::vector<std::string>& env) const {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    // Beside a serial caller the sysop names the console: the terminal the door starts on.
    std::string console = "TUMBLECREST_CONSOLE=";
    const char* terminal = ::ttyname(STDIN_FILENO);
    if (mode_ == Mode::kPortFile && terminal != nullptr) envp.push_back((console += terminal).data());
    envp.push_back(nullptr);
    if (::chdir(cwd_.c_str()) != 0) ::_exit(126);
    // Where Yama allows a process to be traced only by its ancestors, strace (the driver's
    // child, not the door's parent) may still attach to count the screen's system calls.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  template <typename Done>
  void WaitUntil(Done done, const std::string& what) {
    auto end = Clock::now() + kDeadline;
    while (!done()) {
      auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
      if (left <= 0 || ended_)
        throw std::runtime_error(std::string(ModeName(mode_)) + ": never showed " + what +
                                 "; it showed:\n" + text_);
      Pump({this}, static_cast<int>(left));
    }
  }

  bool ReadCaller(Clock::time_point now) {
    char buf[65536];
    ssize_t n = ::read(caller_fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) ended_ = true;
      return false;
    }
    if (first_byte_ == Clock::time_point{}) {
      first_byte_ = now;
      if (mode_ == Mode::kTelnet) AnswerTelnetOpening();
    }
    last_read_ = now;
    raw_.append(buf, static_cast<size_t>(n));
    filter_.Feed(std::string_view(buf, static_cast<size_t>(n)), text_);
    return true;
  }
  bool DrainConsole() {
    char buf[65536];
    ssize_t n = ::read(console_fd_, buf, sizeof buf);
    if (n <= 0 && (n == 0 || (errno != EINTR && errno != EAGAIN))) console_open_ = false;
    return n > 0;
  }

  // What a telnet client answers to the door's opening: it will be echoed, goes ahead without
  // go-aheads and talks binary both ways.
  void AnswerTelnetOpening() {
    constexpr char kIac = '\xff', kDo = '\xfd', kWill = '\xfb';
    constexpr char kBinary = 0, kEcho = 1, kSga = 3;
    const char answer[] = {kIac, kDo, kEcho,   kIac, kDo,   kSga,   kIac, kWill,
                           kSga, kIac, kDo, kBinary, kIac, kWill, kBinary};
    Type(std::string_view(answer, sizeof answer));
  }

  Mode mode_;
  e2e::DoorDir dir_;
  std::filesystem::path cwd_;
  pid_t pid_ = -1;
  int caller_fd_ = -1;      // the caller's end: console master in LOCAL, else the line's
  int console_fd_ = -1;     // the sysop's console beside a caller's line, read and dropped
  int line_slave_fd_ = -1;  // the serial line's slave, kept open
  std::string ports_;  // the port file, in a port-file run
  std::string caller_target_;  // what the door's descriptors of the caller's end link to
  bool ended_ = false, console_open_ = true;
  Clock::time_point started_, first_byte_, last_read_;
  TextOnly filter_;
  std::string text_, raw_;
};

}  // namespace tc::bench
