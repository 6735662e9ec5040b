// The real door binary run as a BBS runs it: its standard input, output and controlling
// terminal are a pseudo-terminal of 80 by 25 (the sysop's console, read back through a Screen),
// and with a caller line a second pseudo-terminal pair stands in for the serial port: the door
// opens its slave as COM1, the test holds the master as the caller's end. Every wait is a poll()
// on both masters with a deadline; nothing sleeps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/support/screen.h"

extern "C" {
struct term;
int setupterm(const char*, int, int*);
char* tigetstr(const char*);
term* set_curterm(term*);
int del_curterm(term*);
}

namespace tc::e2e {

using Ms = std::chrono::milliseconds;
// Long enough for a loaded machine or a sanitizer build; a passing test never waits it out.
inline constexpr Ms kDeadline{10000};

// The byte sequences the sysop's terminal sends for its keys, from the terminal's terminfo
// entry, as ncurses on the door's side expects them.
namespace keys {
inline std::string Terminfo(const std::string& cap, const char* fallback) {
  // Read once, then the terminal description is freed again.
  static const std::map<std::string, std::string> caps = [] {
    std::map<std::string, std::string> m;
    int err = 0;
    int fd = ::open("/dev/null", O_RDWR);
    if (setupterm("xterm-256color", fd, &err) == 0) {
      std::vector<std::string> names = {"kcuu1", "kcud1"};
      for (int n = 1; n <= 10; ++n) names.push_back("kf" + std::to_string(n));
      for (const auto& name : names) {
        char* s = tigetstr(name.c_str());
        if (s != nullptr && s != reinterpret_cast<char*>(-1)) m[name] = s;
      }
      del_curterm(set_curterm(nullptr));
    }
    ::close(fd);
    return m;
  }();
  auto it = caps.find(cap);
  return it == caps.end() ? fallback : it->second;
}
inline std::string Up() { return Terminfo("kcuu1", "\x1bOA"); }
inline std::string Down() { return Terminfo("kcud1", "\x1bOB"); }
inline std::string F(int n) {
  static const char* fallback[] = {"",         "\x1bOP",   "\x1bOQ",   "\x1bOR",
                                   "\x1bOS",   "\x1b[15~", "\x1b[17~", "\x1b[18~",
                                   "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return Terminfo("kf" + std::to_string(n), fallback[n]);
}
inline std::string AltD() {
  return "\x1b"
         "d";
}
inline constexpr const char* kEnter = "\r";
}  // namespace keys

struct DoorOptions {
  std::vector<std::string> args;  // the command line after the program's name
  std::string cwd;                // the door directory
  std::vector<std::pair<std::string, std::string>> env;  // on top of the terminal's basics
  std::vector<std::string> unset;  // names taken out of the terminal's basics (TERM, say)
  bool caller_line = false;    // a second pty pair as COM1 (TUMBLECREST_COM1)
  std::string fake_time_file;  // run under libfaketime with the clock in this file
};

inline std::string FindLibFaketime() {
  std::vector<std::filesystem::path> dirs = {"/usr/lib/faketime", "/usr/local/lib/faketime"};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", ec))
    dirs.push_back(entry.path() / "faketime");
  for (const auto& dir : dirs) {
    auto lib = dir / "libfaketime.so.1";
    if (std::filesystem::exists(lib, ec)) return lib.string();
  }
  return "";
}

// The environment a door run starts from: the terminal's basics, the caller's character set
// fixed at CP437 (a test of the character set sets its own, so that no other visit waits for
// a terminal's answer), and the sanitizer settings of the run, which go on to the door. libfaketime is preloaded ahead of the sanitizer runtime,
// which must be told not to mind.
inline std::vector<std::string> DoorBaseEnvironment() {
  std::vector<std::string> env = {"TERM=xterm-256color",
                                  "LANG=C.UTF-8",
                                  "LC_ALL=C.UTF-8",
                                  "TZ=UTC",
                                  "HOME=/tmp",
                                  "SHELL=/bin/sh",
                                  "PATH=/usr/local/bin:/usr/bin:/bin",
                                  "TUMBLECREST_CHARSET=cp437"};
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* a = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + a;
  env.push_back(asan);
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  return env;
}

// Adds to `env` what runs the door under libfaketime, its clock read afresh from `clock_file`
// at every look; throws when libfaketime is not installed. The monotonic clock is faked too:
// with a frozen time libfaketime gives CLOCK_MONOTONIC the same frozen seconds since 1970 as
// the wall clock, so the call clock moves exactly as the test moves the time, while the time of
// day shown follows the zone's rules (TZ), daylight saving included.
inline void AddFakeTime(std::vector<std::string>& env, const std::string& clock_file) {
  std::string lib = FindLibFaketime();
  if (lib.empty()) throw std::runtime_error("libfaketime not found (package faketime)");
  env.push_back("LD_PRELOAD=" + lib);
  env.push_back("FAKETIME_TIMESTAMP_FILE=" + clock_file);
  env.push_back("FAKETIME_NO_CACHE=1");
}

class DoorProcess {
 public:
  explicit DoorProcess(const DoorOptions& options)
      : console_(Screen::Encoding::kUtf8), caller_(Screen::Encoding::kCp437) {
    std::vector<std::string> env = DoorBaseEnvironment();
    if (options.caller_line) OpenCallerLine(env);
    if (!options.fake_time_file.empty()) AddFakeTime(env, options.fake_time_file);
    for (const std::string& name : options.unset)
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    for (const auto& [name, value] : options.env) {
      std::erase_if(env, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
      env.push_back(name + "=" + value);
    }
    Spawn(options, env);
    console_.OnReply([this](std::string_view bytes) { WriteAll(console_fd_, bytes); });
  }

  ~DoorProcess() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      int status;
      ::waitpid(pid_, &status, 0);
    }
    for (int fd : {console_fd_, caller_fd_, caller_slave_fd_})
      if (fd >= 0) ::close(fd);
  }
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  Screen& console() { return console_; }
  Screen& caller() { return caller_; }
  pid_t pid() const { return pid_; }
  // The most memory the door held at once, in KiB; known once it has ended.
  long PeakMemoryKib() const { return peak_kib_; }
  bool has_caller_line() const { return caller_fd_ >= 0; }

  // Pumps both terminals until `done` holds or the deadline passes; false when it never held.
  // Returns early, with `done` checked once more, when the door has ended and its console is
  // drained, since nothing can change after that.
  // Once it holds, what else comes at once is taken in too: the door draws its console in one
  // refresh, top to bottom, which the terminal may pass on in several pieces.
  bool WaitFor(const std::function<bool()>& done, Ms deadline = kDeadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (done()) {
        while (Pump(kRestOfRefreshMs)) {
        }
        return true;
      }
      if (Finished()) {
        while (Pump(0)) {
        }
        return done();
      }
      auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      Pump(static_cast<int>(std::min<long>(left.count(), 100)));
    }
  }
  static constexpr int kRestOfRefreshMs = 10;
  bool WaitConsole(std::string_view cp437, Ms deadline = kDeadline) {
    return WaitFor([&] { return console_.Shows(cp437); }, deadline);
  }
  bool WaitCaller(std::string_view cp437, Ms deadline = kDeadline) {
    return WaitFor([&] { return caller_.Shows(cp437); }, deadline);
  }
  // Pumps for the whole time given, e.g. to see that nothing more arrives.
  void PumpFor(Ms duration) {
    WaitFor([] { return false; }, duration);
  }

  // Keys pressed at the sysop's keyboard.
  void Keys(std::string_view bytes) { WriteAll(console_fd_, bytes); }
  // Bytes typed by the caller.
  void CallerSends(std::string_view bytes) {
    if (caller_fd_ < 0) throw std::logic_error("no caller line");
    WriteAll(caller_fd_, bytes);
  }

  // The exit status (128 + signal for a killed door), or nullopt if it has not ended in time.
  std::optional<int> WaitExit(Ms deadline = kDeadline) {
    if (!WaitFor([&] { return Finished(); }, deadline)) return std::nullopt;
    return ExitStatus();
  }
  bool Exited() {
    Reap();
    return reaped_;
  }

  // User plus system CPU time so far, in clock ticks (from /proc/<pid>/stat).
  long CpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close_paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields after the command: 3 state ... 14 utime, 15 stime.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  // User plus system CPU time so far in milliseconds, to the nanosecond where the process's CPU
  // clock can be read (the clock ticks of /proc/<pid>/stat are 10 ms, too coarse for a bound of
  // a few ticks).
  double CpuMs() const {
    clockid_t clock;
    timespec ts{};
    if (::clock_getcpuclockid(pid_, &clock) == 0 && ::clock_gettime(clock, &ts) == 0)
      return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    return static_cast<double>(CpuTicks()) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // How often the door's threads have gone to sleep and been woken, summed over its threads
  // (voluntary context switches, from /proc/<pid>/task/*/status).
  long WakeUps() const {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
      std::ifstream in(task.path() / "status");
      std::string line;
      while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
      }
    }
    return total;
  }

  // The line settings of the caller's port as the door left them.
  termios LineTermios() const {
    termios t{};
    if (caller_slave_fd_ < 0 || ::tcgetattr(caller_slave_fd_, &t) != 0)
      throw std::runtime_error("tcgetattr on the caller's line failed");
    return t;
  }

  // Both screens, for failure messages.
  std::string Dump() const {
    std::string s = "--- sysop's console ---\n" + console_.Dump();
    if (caller_fd_ >= 0) s += "--- caller's screen ---\n" + caller_.Dump();
    if (reaped_) s += "door ended, status " + std::to_string(ExitStatus()) + "\n";
    return s;
  }

 private:
  void OpenCallerLine(std::vector<std::string>& env) {
    char name[256];
    if (::openpty(&caller_fd_, &caller_slave_fd_, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    ::fcntl(caller_fd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(caller_slave_fd_, F_SETFD, FD_CLOEXEC);
    env.push_back(std::string("TUMBLECREST_COM1=") + name);
  }

  void Spawn(const DoorOptions& options, const std::vector<std::string>& env) {
    std::vector<std::string> args = {TC_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    // With the caller on a serial line the sysop names the console, the terminal the door is
    // started on: a pseudo-terminal there is taken for the sysop's only when named. Its name is
    // known in the child, and written into room made for it here.
    const bool named = std::any_of(env.begin(), env.end(), [](const std::string& e) {
      return e.rfind("TUMBLECREST_CONSOLE=", 0) == 0;
    });
    std::string console_setting(512, '\0');
    if (options.caller_line && !named) envp.push_back(console_setting.data());
    envp.push_back(nullptr);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    char console_name[256] = {};
    pid_ = ::forkpty(&console_fd_, console_name, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      std::snprintf(console_setting.data(), console_setting.size(), "TUMBLECREST_CONSOLE=%s",
                    console_name);
      if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::fcntl(console_fd_, F_SETFD, FD_CLOEXEC);
  }

  static void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the door is gone; what it would have read does not matter
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // One poll on both masters, feeding what arrives to the screens; true when bytes came.
  bool Pump(int timeout_ms) {
    pollfd fds[2];
    int n = 0;
    if (console_open_) fds[n++] = {console_fd_, POLLIN, 0};
    int caller_index = -1;
    if (caller_fd_ >= 0) {
      caller_index = n;
      fds[n++] = {caller_fd_, POLLIN, 0};
    }
    bool got = false;
    if (n == 0) {
      Reap();
      return got;
    }
    int ready = ::poll(fds, n, timeout_ms);
    if (ready > 0) {
      if (console_open_ && fds[0].revents) got |= ReadInto(console_fd_, console_, &console_open_);
      if (caller_index >= 0 && (fds[caller_index].revents & POLLIN))
        got |= ReadInto(caller_fd_, caller_, nullptr);
    }
    Reap();
    return got;
  }

  static bool ReadInto(int fd, Screen& screen, bool* open) {
    char buf[65536];
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got > 0) {
      screen.Write(std::string_view(buf, static_cast<size_t>(got)));
      return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      if (open) *open = false;  // EIO: every slave descriptor is closed, the door has ended
    }
    return false;
  }

  void Reap() {
    if (reaped_) return;
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) {
      reaped_ = true;
      status_ = status;
      peak_kib_ = usage.ru_maxrss;
    }
  }
  bool Finished() {
    Reap();
    return reaped_ && !console_open_;
  }
  int ExitStatus() const {
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
  }

  Screen console_, caller_;
  pid_t pid_ = -1;
  int console_fd_ = -1;
  bool console_open_ = true;
  int caller_fd_ = -1;
  int caller_slave_fd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  long peak_kib_ = 0;
};

}  // namespace tc::e2e
