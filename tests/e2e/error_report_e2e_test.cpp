// Errors that name their cause, on the real binary: the line on standard error that ends every
// error report (number, meaning, the file and the system's reason), the usage for a command
// line the door cannot take, and the limits of the process (file size, open descriptors) that
// end a visit in the report, with its line in krobe.err and the caller's terminal given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "e2e/support/hosts_session.h"
#include "e2e/support/system_log.h"
#include "support/sanitized.h"

namespace tc::e2e {
namespace {

constexpr const char* kClosing =
    "\xAE Closing Tumblecrest and Returning to BBS -- Please Wait \xAF";

// The door's environment: the basics and `more`.
std::vector<std::string> Environment(const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = DoorBaseEnvironment();
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (std::string& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// krobe.cfg and NODE1.CFG naming `drop_file`, and a playable comb.dat.
void WriteDoor(const DoorDir& dir, const std::string& drop_file) {
  KrobeCfg cfg;
  cfg.drop_file = drop_file;
  dir.Write("krobe.cfg", cfg.Text());
  dir.Write("NODE1.CFG", cfg.Text());
  dir.Write("comb.dat", CombDat().Text());
}

struct Ended {
  int status;
  std::string out, err;
};

// The door run to its end with standard input from /dev/null and standard output and error
// kept apart; the console is plain lines on standard output.
Ended RunToEnd(const DoorDir& dir, std::vector<std::string> args,
               std::vector<std::string> env = Environment()) {
  args.insert(args.begin(), TC_BINARY);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Channel out_channel(out[0], nullptr), err_channel(err[0], nullptr);
  Child child(pid);
  Session session;
  session.Watch(out_channel);
  session.Watch(err_channel);
  session.Watch(child);
  if (!session.WaitFor([&] { return child.Reap() && !out_channel.live() && !err_channel.live(); }))
    throw std::runtime_error("the door did not end");
  return {child.ExitStatus(), out_channel.got(), err_channel.got()};
}

TEST(ErrorReport, ACommandLineTheDoorCannotTakeGetsTheUsage) {
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--dropfile", "DOOR.SYS", "NODE1.CFG"}, "unknown option --dropfile"},
      {{"-x", "NODE1.CFG"}, "unknown option -x"},
      {{"--drop-file", "", "NODE1.CFG"}, "--drop-file needs the path of the drop file"},
      {{"--drop-file=", "NODE1.CFG"}, "--drop-file needs the path of the drop file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    DoorDir dir;
    WriteDoor(dir, "DOOR.SYS");
    dir.Write("DOOR.SYS", DoorSys().Text());
    const Ended end = RunToEnd(dir, c.args);
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.err.rfind("tumblecrest: " + std::string(c.problem) + "\nUsage: tumblecrest", 0),
              0u)
        << end.err;
    EXPECT_EQ(end.out, "");
    EXPECT_FALSE(dir.Exists("krobe.err"));
  }
}

// The report's last word goes to standard error: what failed and on which file.
TEST(ErrorReport, StandardErrorNamesTheFileAndTheReason) {
  DoorDir dir;
  int master = -1, slave = -1;
  char device[256];
  ASSERT_EQ(::openpty(&master, &slave, device, nullptr, nullptr), 0);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string drop_file;  // configuration line 4
    std::vector<std::string> env;
    std::string line;
    bool short_config = false;  // NODE1.CFG stops after line 7
  } cases[] = {
      {"a drop file in a directory that is not there",
       {"--drop-file", dir / "node1/DOOR.SYS", "NODE1.CFG"},
       "DOOR.SYS",
       {},
       "tumblecrest: error 76: path not found: " + (dir / "node1/DOOR.SYS") + "\n"},
      {"a drop file that is not there",
       {"NODE1.CFG"},
       "NOSUCH.SYS",
       {},
       "tumblecrest: error 53: file not found: NOSUCH.SYS: No such file or directory\n"},
      {"the port definition of a serial COM4",
       {"NODE1.CFG"},
       "DOOR.SYS",
       {"TUMBLECREST_COM4=" + std::string(device)},
       "tumblecrest: error 53: file not found: COM4.DEF: No such file or directory\n"},
      {"a configuration file of seven lines",
       {"NODE1.CFG"},
       "DOOR.SYS",
       {},
       "tumblecrest: error 62: input past end of file: NODE1.CFG: ends too early\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDoor(dir, c.drop_file);
    if (c.short_config) dir.Write("NODE1.CFG", CrLfLines({"A", "B", "C", "D", "E", "3", "G"}));
    DoorSys drop;
    drop.port = "COM4:";
    dir.Write("DOOR.SYS", drop.Text());
    const Ended end = RunToEnd(dir, c.args, Environment(c.env));
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, c.line);
    // The console's report (plain lines in UTF-8 here) has the same cause below its fixed
    // lines, after a blank one.
    const std::string cause = c.line.substr(13, c.line.size() - 14);
    EXPECT_NE(end.out.find("Please Wait \u00bb\n\n" + cause + "\n"), std::string::npos) << end.out;
  }
  ::close(master);
  ::close(slave);
}

// The door on a pseudo-terminal that is the caller's (as a host runs a door on Standard I/O),
// under a limit of the process set before it starts. The test keeps the terminal's slave as
// the door's own open file, so once the door has ended it still shows the mode and the flags
// that the door left on it.
class LimitedDoor {
 public:
  LimitedDoor(const DoorDir& dir, int resource, rlim_t limit, const std::string& log_setting) {
    std::vector<std::string> args = {TC_BINARY, "NODE1.CFG"},
                             env = Environment({"TUMBLECREST_COM1=stdio", log_setting});
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(slave_, &mode_before_);
    flags_before_ = ::fcntl(slave_, F_GETFL);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) ::dup2(slave_, fd);
      ::close_range(3, ~0U, 0);
      const rlimit lim{limit, limit};
      if (::setrlimit(resource, &lim) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  ~LimitedDoor() {
    if (!status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, pidfd_}) ::close(fd);
  }
  LimitedDoor(const LimitedDoor&) = delete;
  LimitedDoor& operator=(const LimitedDoor&) = delete;

  void Type(std::string_view keys) { WriteAllTo(master_, keys); }
  const std::string& got() const { return got_; }

  // Reads what the door writes until it holds `text`, or the door has ended.
  bool WaitFor(std::string_view text) {
    return Pump([&] { return got_.find(text) != got_.npos; });
  }
  std::optional<int> WaitExit() {
    if (!Pump([&] { return Ended(); })) return std::nullopt;
    while (ReadSome(0)) {
    }
    return status_;
  }

  bool ModeGivenBack() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now.c_iflag == mode_before_.c_iflag && now.c_oflag == mode_before_.c_oflag &&
           now.c_lflag == mode_before_.c_lflag;
  }
  bool BlockingGivenBack() const { return ::fcntl(slave_, F_GETFL) == flags_before_; }

 private:
  bool Ended() {
    int status = 0;
    if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_.has_value();
  }
  bool ReadSome(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    if (::poll(fds, 2, timeout_ms) <= 0 || !(fds[0].revents & POLLIN)) return false;
    char buf[65536];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) got_.append(buf, static_cast<size_t>(n));
    return n > 0;
  }
  template <class Done>
  bool Pump(Done done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (Ended() && !ReadSome(0)) return done();
      const auto left = std::chrono::duration_cast<Ms>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      ReadSome(static_cast<int>(left.count()));
    }
    return true;
  }

  int master_ = -1, slave_ = -1, pidfd_ = -1;
  pid_t pid_ = -1;
  termios mode_before_{};
  int flags_before_ = 0;
  std::optional<int> status_;
  std::string got_;
};

// A limit reached at admission is the failure it stands for, reported as any other; standard
// error is the caller's terminal, so its cause is in the system log only.
TEST(ErrorReport, ALimitOfTheProcessEndsInTheReport) {
  const struct {
    const char* what;
    int resource;
    rlim_t limit;
    int code;
    const char* cause;
  } cases[] = {
      // krobe.log is already past the file-size limit when admission appends to it.
      {"ulimit -f", RLIMIT_FSIZE, 4096, 61,
       "tumblecrest: error 61: disk full: krobe.log: File too large"},
      // Too few descriptors for the game file's lock: the error file still gets its line.
      {"ulimit -n 8", RLIMIT_NOFILE, 8, 67, "tumblecrest: error 67: too many files: comb.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The undefined-behaviour sanitizer checks a type through a pipe of its own, which it
    // cannot have with every descriptor taken: it reports a false fault and ends the door. The
    // case is left out in that build.
    if (test::kSanitized && c.resource == RLIMIT_NOFILE) continue;
    DoorDir dir;
    WriteDoor(dir, "DOOR.SYS");
    dir.Write("DOOR.SYS", DoorSys().Text());
    dir.Write("krobe.log", std::string(8192, '.') + "\r\n");
    SystemLog log(dir / "log.sock");
    LimitedDoor door(dir, c.resource, c.limit, log.Setting());
    ASSERT_TRUE(door.WaitFor("Selection----->")) << door.got();
    door.Type("c\r");
    ASSERT_TRUE(door.WaitFor("to continue...")) << door.got();
    door.Type("\r");
    EXPECT_EQ(door.WaitExit(), std::optional<int>(1)) << door.got();
    const std::string number = std::to_string(c.code);
    EXPECT_NE(door.got().find("Error  " + number + " in line  0\r\n"), std::string::npos)
        << door.got();
    const size_t closing = door.got().find(kClosing);
    EXPECT_NE(closing, std::string::npos);
    EXPECT_EQ(door.got().find(std::string(c.cause).substr(13)), std::string::npos) << door.got();
    const std::string logged = log.Text();
    EXPECT_NE(logged.find(std::string(c.cause).substr(13)), std::string::npos) << logged;
    const std::string err = dir.Read("krobe.err").value_or("");
    EXPECT_EQ(err.rfind("The Tumblecrest ERROR " + number + " at line 0 on ", 0), 0u) << err;
    EXPECT_TRUE(door.ModeGivenBack());
    EXPECT_TRUE(door.BlockingGivenBack());
  }
}

}  // namespace
}  // namespace tc::e2e
