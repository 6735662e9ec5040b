// The system shell: started on the given terminal descriptors, waited for, the view handed
// over around it, and a shell that cannot be started reported.
#include "platform/shell/shell.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <filesystem>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/system/failure.h"
#include "platform/system/stop_signals.h"
#include "support/scratch_files.h"

namespace tc {
namespace {

// Records the hand-over calls, and which rows were drawn again on Resume.
class RecordingView : public ConsoleView {
 public:
  explicit RecordingView(std::vector<std::string>& log) : log_(log) {}
  void Changed(const ConsoleModel&) override {}
  void Suspend() override { log_.push_back("suspend"); }
  void Resume(const ConsoleModel& model) override {
    std::string row(model.RowText(1));
    log_.push_back("resume " + row.substr(0, row.find(' ')));
  }

 private:
  std::vector<std::string>& log_;
};

// Sets $SHELL, or another variable (or unsets it, for nullopt), for one test.
class ShellVariable {
 public:
  explicit ShellVariable(const std::optional<std::string>& value, const char* name = "SHELL")
      : name_(name) {
    if (const char* old = std::getenv(name_)) saved_ = old;
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ~ShellVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The shell of the sysop's own visit as ShellVariable leaves $SHELL.
std::string SysopsOwnShell() {
  const char* own = getenv("SHELL");
  return ShellProgram("", own != nullptr ? own : "", true);
}

// The shell is off unless TUMBLECREST_SHELL names it; only the sysop's own LOCAL visit falls
// back to $SHELL (or /bin/sh).
TEST(ShellProgram, OffUnlessNamedOrTheSysopsOwnVisit) {
  struct Case {
    std::optional<std::string> named, shell;
    bool sysops_visit;
    const char* program;
  };
  const Case cases[] = {
      {std::nullopt, "/bin/zsh", false, ""},
      {"", "/bin/zsh", false, ""},
      {"/usr/bin/fish", "/bin/zsh", false, "/usr/bin/fish"},
      {std::nullopt, "/bin/zsh", true, "/bin/zsh"},
      {std::nullopt, std::nullopt, true, "/bin/sh"},
      {"/usr/bin/fish", std::nullopt, true, "/usr/bin/fish"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellProgram(c.named.value_or(""), c.shell.value_or(""), c.sysops_visit), c.program)
        << c.named.value_or("unset") << " " << c.shell.value_or("unset") << " " << c.sysops_visit;
  }
  Console console;
  EXPECT_FALSE(SystemShell(console, "").IsOn());
  EXPECT_TRUE(SystemShell(console, "/bin/sh").IsOn());
}

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  void CloseWriteEnd() { ::close(std::exchange(fd[1], -1)); }
  std::string ReadAll() {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  int fd[2] = {-1, -1};
};

// Without $SHELL the shell is /bin/sh; its input and output are the descriptors given.
TEST(SystemShell, RunsOnTheGivenDescriptorsAndHandsTheViewOver) {
  ShellVariable unset(std::nullopt);
  std::vector<std::string> log;
  Console console(std::make_unique<RecordingView>(log));
  console.Write("banner");
  Pipe in, out;
  const std::string script = "echo from the shell; echo to stderr >&2; exit 3\n";
  ASSERT_EQ(::write(in.fd[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  in.CloseWriteEnd();
  SystemShell shell(console, SysopsOwnShell(), in.fd[0], out.fd[1]);
  shell.Run();
  out.CloseWriteEnd();
  EXPECT_EQ(out.ReadAll(), "from the shell\nto stderr\n");
  EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume banner"}));
}

TEST(SystemShell, AShellThatCannotStartIsAPlatformFailure) {
  ShellVariable missing(std::string("/nonexistent/tc-shell"));
  std::vector<std::string> log;
  Console console(std::make_unique<RecordingView>(log));
  SystemShell shell(console, SysopsOwnShell());
  try {
    shell.Run();
    ADD_FAILURE() << "no failure";
  } catch (const PlatformFailure& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume "}));  // the terminal comes back
}

// A pseudo-terminal standing for the sysop's terminal: the test types into its master before the
// shell starts and reads what the shell left there afterwards. With `held`, another session
// has it as its controlling terminal (a sysop's shell sitting in it).
class SysopPty {
 public:
  explicit SysopPty(bool held) {
    char name[256];
    EXPECT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    name_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (!held) return;
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    holder_ = ::fork();
    if (holder_ == 0) {
      ::setsid();
      const int fd = ::open(name, O_RDWR);  // becomes this session's controlling terminal
      (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    EXPECT_EQ(::read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    ::close(ready[0]);
  }
  ~SysopPty() {
    if (holder_ > 0) {
      ::kill(holder_, SIGKILL);
      ::waitpid(holder_, nullptr, 0);
    }
    ::close(slave_);
    ::close(master_);
  }
  void Type(const std::string& keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  std::string Shown() {
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
  }
  int slave() const { return slave_; }
  const std::string& name() const { return name_; }

 private:
  int master_ = -1, slave_ = -1;
  pid_t holder_ = -1;
  std::string name_;
};

// The shell's controlling terminal is the sysop's terminal itself when nobody else has it, and
// a relayed terminal of the door's own when another session has it. Either way /dev/tty is on
// the sysop's side, its keys reach the shell, and job control is on.
TEST(SystemShell, ControllingTerminalIsTheSysops) {
  ShellVariable sh(std::string("/bin/sh"));
  for (bool held : {false, true}) {
    SysopPty sysop(held);
    sysop.Type("tty; read x </dev/tty; echo \"<$x$x>\" >/dev/tty; "
               "case $- in *m*) echo jobs on;; esac; exit\nab\n");
    std::vector<std::string> log;
    Console console(std::make_unique<RecordingView>(log));
    SystemShell shell(console, SysopsOwnShell(), sysop.slave(), sysop.slave());
    shell.Run();
    const std::string shown = sysop.Shown();
    EXPECT_NE(shown.find("<abab>"), std::string::npos) << held << shown;
    EXPECT_NE(shown.find("jobs on"), std::string::npos) << held << shown;
    EXPECT_EQ(shown.find(sysop.name() + "\r\n") != std::string::npos, !held) << shown;
    EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume "}));
  }
}

// The shell gets exactly the sysop's keys, byte for byte, and nothing before them: straight
// from the sysop's terminal, and through the door's relayed terminal alike. The "shell" takes
// its terminal raw and keeps the first bytes it reads.
TEST(SystemShell, TheShellReceivesExactlyTheSysopsBytes) {
  test::ScratchDir dir;
  const std::string keys = "ab\x01 \x7f\x1b[A\tz";
  test::PutFile("keys.sh", "#!/bin/sh\nstty raw -echo </dev/tty\nhead -c " +
                               std::to_string(keys.size()) + " >\"$(dirname \"$0\")/got\"\n");
  ::chmod("keys.sh", 0755);
  ShellVariable sh(std::filesystem::absolute("keys.sh").string());
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "relayed" : "the sysop's terminal");
    ::unlink("got");
    SysopPty sysop(held);
    std::vector<std::string> log;
    Console console(std::make_unique<RecordingView>(log));
    SystemShell shell(console, SysopsOwnShell(), sysop.slave(), sysop.slave());
    // Typed once the shell waits for them: a key typed earlier would meet the terminal cooked.
    std::thread typist([&] {
      for (int i = 0; i < 500 && !std::filesystem::exists("got"); ++i) ::usleep(10000);
      sysop.Type(keys);
    });
    shell.Run();
    typist.join();
    EXPECT_EQ(test::ReadBytes("got"), keys);
  }
}

// The door's stop signals for one test, put back to their defaults afterwards.
class StopSignalsInstalled {
 public:
  StopSignalsInstalled() { ClearStopSignal(); }
  ~StopSignalsInstalled() {
    ClearStopSignal();
    ClearHangupSignal();
    for (int s : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) ::signal(s, SIG_DFL);
  }

 private:
  SystemStopSignals stop_;
};

// The shell run once with `script` as the sysop's typing: on a relayed terminal (the sysop's
// held by another session) or on pipes. What the shell showed (on the relayed terminal the
// typed script's echo too), the hand-over calls, and the door's CPU time meanwhile.
struct ScriptRun {
  std::string shown;
  std::vector<std::string> log;
  long cpu_us = 0;
};
ScriptRun RunScript(const std::string& script, bool relayed) {
  ScriptRun run;
  Console console(std::make_unique<RecordingView>(run.log));
  std::optional<SysopPty> sysop;
  Pipe in, out;
  if (relayed) {
    sysop.emplace(true);
    sysop->Type(script);
  } else {
    EXPECT_EQ(::write(in.fd[1], script.data(), script.size()),
              static_cast<ssize_t>(script.size()));
    in.CloseWriteEnd();
  }
  SystemShell shell(console, SysopsOwnShell(), relayed ? sysop->slave() : in.fd[0],
                    relayed ? sysop->slave() : out.fd[1]);
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  shell.Run();
  ::getrusage(RUSAGE_SELF, &after);
  run.cpu_us = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1'000'000L +
               (after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
               (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1'000'000L +
               (after.ru_stime.tv_usec - before.ru_stime.tv_usec);
  if (relayed) {
    run.shown = sysop->Shown();
  } else {
    out.CloseWriteEnd();
    run.shown = out.ReadAll();
  }
  return run;
}

// A stop signal while the shell runs (here the shell sends it to the door itself) hangs the
// shell up and Run returns, without waiting for the shell's own end; on a relayed terminal too.
TEST(SystemShell, AStopSignalHangsTheShellUp) {
  ShellVariable sh(std::string("/bin/sh"));
  for (bool relayed : {false, true}) {
    StopSignalsInstalled stop;
    const ScriptRun run = RunScript("kill -TERM $PPID; sleep 60; echo not''hung\n", relayed);
    EXPECT_EQ(ReceivedStopSignal(), SIGTERM) << relayed;
    EXPECT_EQ(run.log, (std::vector<std::string>{"suspend", "resume "}));
    if (relayed) {
      EXPECT_EQ(run.shown.find("nothung"), std::string::npos);
    } else {
      EXPECT_EQ(run.shown, "");
    }
  }
}

// A hang-up while the shell runs (here the shell sends it to the door itself) wakes the wait,
// which then goes on, without spinning, until the sysop leaves the shell: the visit ends after.
TEST(SystemShell, AHangUpLetsTheShellRunOn) {
  ShellVariable sh(std::string("/bin/sh"));
  for (bool relayed : {false, true}) {
    StopSignalsInstalled stop;
    const ScriptRun run =
        RunScript("kill -HUP $PPID; sleep 0.3; echo still''here; exit\n", relayed);
    EXPECT_TRUE(HangupSignalled()) << relayed;
    EXPECT_EQ(ReceivedStopSignal(), 0) << relayed;
    EXPECT_LT(run.cpu_us, 100'000) << relayed << ": the wait spun";
    if (relayed) {
      EXPECT_NE(run.shown.find("stillhere"), std::string::npos);
    } else {
      EXPECT_EQ(run.shown, "stillhere\n");
    }
  }
}

}  // namespace
}  // namespace tc
