// A hostile environment around the real binary: links planted at the logs by a neighbour in a
// shared door directory, paths and settings full of escape sequences, and every small limit on
// open descriptors with the caller's socket at a low descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/support/door_dir.h"
#include "e2e/support/door_files.h"
#include "e2e/support/door_process.h"
#include "game_node.h"
#include "support/sanitized.h"

namespace tc::e2e {
namespace {

struct Ended {
  std::optional<int> status;  // nullopt: still running at the deadline (then killed)
  std::string out, err;
};

struct DoorRun {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // on top of the basics
  int socket_fd = -1;             // where the door inherits its end of a socket (-1: none)
  std::string caller_sends;       // what the caller's end of the socket sends, then closes
  rlim_t open_files = 0;          // ulimit -n (0: as it is)
};

// The door run in `dir` to its end: standard input /dev/null, standard output and error kept
// apart; every wait a poll() with a deadline.
Ended RunToEnd(const DoorDir& dir, const DoorRun& run) {
  std::vector<std::string> args = {TC_BINARY}, env = DoorBaseEnvironment();
  args.insert(args.end(), run.args.begin(), run.args.end());
  env.insert(env.end(), run.env.begin(), run.env.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int out[2], err[2], line[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (run.socket_fd >= 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0)
    throw std::runtime_error("socketpair");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::dup2(none, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Only the socket beyond standard input, output and error, whatever the test runner left
    // open (dup2 clears close-on-exec).
    if (run.socket_fd >= 0) {
      ::dup2(line[1], run.socket_fd);
      if (run.socket_fd > 3) ::close_range(3, static_cast<unsigned>(run.socket_fd) - 1, 0);
      ::close_range(static_cast<unsigned>(run.socket_fd) + 1, ~0U, 0);
    } else {
      ::close_range(3, ~0U, 0);
    }
    if (run.open_files > 0) {
      const rlimit limit{run.open_files, run.open_files};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (line[1] >= 0) ::close(line[1]);
  if (line[0] >= 0) {
    (void)!::write(line[0], run.caller_sends.data(), run.caller_sends.size());
    ::shutdown(line[0], SHUT_WR);
  }
  Ended end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int fds[2] = {out[0], err[0]};
  std::string* into[2] = {&end.out, &end.err};
  char sink[4096];
  for (;;) {
    pollfd p[3];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
    if (line[0] >= 0) p[n++] = {line[0], POLLIN, 0};
    if (n == 0 || std::chrono::steady_clock::now() > deadline) break;
    ::poll(p, n, 100);
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      pollfd one{fds[i], POLLIN, 0};
      if (::poll(&one, 1, 0) <= 0) continue;
      const ssize_t got = ::read(fds[i], sink, sizeof sink);
      if (got > 0) {
        into[i]->append(sink, static_cast<size_t>(got));
      } else {
        ::close(fds[i]);
        fds[i] = -1;
      }
    }
    if (line[0] >= 0) {
      pollfd one{line[0], POLLIN, 0};
      if (::poll(&one, 1, 0) > 0 && ::read(line[0], sink, sizeof sink) <= 0) {
        ::close(line[0]);
        line[0] = -1;
      }
    }
  }
  const bool all_closed = fds[0] < 0 && fds[1] < 0 && line[0] < 0;
  for (int fd : {fds[0], fds[1], line[0]})
    if (fd >= 0) ::close(fd);
  int status = 0;
  // With everything it had closed the door is ending; at the deadline it is stopped.
  if (::waitpid(pid, &status, all_closed ? 0 : WNOHANG) != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return end;
  }
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

void WriteDoor(const DoorDir& dir, const std::string& drop_file = "DOOR.SYS") {
  KrobeCfg cfg;
  cfg.drop_file = drop_file;
  dir.Write("krobe.cfg", cfg.Text());
  dir.Write("NODE1.CFG", cfg.Text());
  dir.Write("comb.dat", CombDat().Text());
  dir.Write("DOOR.SYS", DoorSys().Text());
}

// Bytes that would act on the sysop's terminal: every control byte but the line end.
bool HasControlBytes(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\n' && c != '\r') || c == 127) return true;
  return false;
}

// An OSC that sets the window title, a bell and a screen clear, all in one name.
const std::string kHostile = "x\x1b]0;owned\x07\x1b[2J";
const std::string kShown = "x?]0;owned??[2J";

TEST(HostileEnvironment, PathsAndSettingsAreQuotedWithoutAControlByte) {
  const struct {
    const char* what;
    std::vector<std::string> args, env;
    std::string drop_file;  // configuration line 4
    std::string port;       // DOOR.SYS line 1
    std::string quoted;     // in the cause line
  } cases[] = {
      {"the --drop-file path", {"--drop-file", kHostile + ".SYS", "NODE1.CFG"}, {},
       "DOOR.SYS", "COM1:", kShown + ".SYS"},
      {"configuration line 4", {"NODE1.CFG"}, {}, kHostile + ".SYS", "COM1:", kShown + ".SYS"},
      {"the configuration file's name", {kHostile + ".CFG"}, {}, "DOOR.SYS", "COM1:",
       kShown + ".CFG"},
      {"TUMBLECREST_COM1", {"NODE1.CFG"}, {"TUMBLECREST_COM1=" + kHostile}, "DOOR.SYS",
       "COM1:", kShown},
      {"TUMBLECREST_COM0", {"NODE1.CFG"}, {"TUMBLECREST_COM0=" + kHostile}, "DOOR.SYS",
       "COM0:", kShown},
      {"an error-64 detail quoting line 5", {"NODE1.CFG"}, {}, "DOOR.SYS", "COM1:", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorDir dir;
    WriteDoor(dir, c.drop_file);
    DoorSys drop;
    drop.port = c.port;
    dir.Write("DOOR.SYS", drop.Text());
    if (c.quoted.empty()) {
      KrobeCfg cfg;
      cfg.locked_rate = kHostile;
      dir.Write("NODE1.CFG", cfg.Text());
    }
    DoorRun run;
    run.args = c.args;
    run.env = c.env;
    const Ended end = RunToEnd(dir, run);
    EXPECT_EQ(end.status, std::optional<int>(1)) << end.err;
    EXPECT_FALSE(HasControlBytes(end.err)) << end.err;
    EXPECT_NE(end.err.find(c.quoted.empty() ? kShown : c.quoted), std::string::npos) << end.err;
    // The console here is plain lines on standard output: its cause line is the same.
    EXPECT_EQ(end.out.find('\x1b'), std::string::npos) << end.out;
    EXPECT_EQ(end.out.find('\x07'), std::string::npos) << end.out;
  }
}

// A neighbour's link at krobe.log (and at krobe.err) in a shared door directory: nothing is
// appended where it leads; the visit ends in error 75 naming the file, and when krobe.err is a
// link too, the cause line on standard error says why it got no line.
TEST(HostileEnvironment, LinksPlantedAtTheLogsAreNeverAppendedThrough) {
  for (const bool err_linked : {false, true}) {
    SCOPED_TRACE(err_linked ? "krobe.err linked too" : "krobe.log linked");
    DoorDir dir, outside;
    WriteNodeFiles(dir, 1, "Nosy Neighbour");
    dir.Write("comb.dat", CombDat().Text());
    outside.Write(".profile", "# mine\n");
    std::filesystem::create_symlink(outside / ".profile", dir / "krobe.log");
    if (err_linked) std::filesystem::create_symlink(outside / ".profile", dir / "krobe.err");
    DoorNode door(NodeOptions{{"NODE1.CFG"}, dir.path(), {}, true});
    door.Send("c\r\r\r");
    ASSERT_EQ(door.WaitExit(), std::optional<int>(1)) << door.Output();
    EXPECT_EQ(outside.Read(".profile"), "# mine\n");
    EXPECT_NE(door.Output().find("tumblecrest: error 75: path/file access error: krobe.log: a "
                                 "symbolic link"),
              std::string::npos)
        << door.Output();
    if (err_linked) {
      EXPECT_NE(door.Output().find("; no line in krobe.err: error 75: path/file access error: "
                                   "krobe.err: a symbolic link\n"),
                std::string::npos)
          << door.Output();
    } else {
      EXPECT_EQ(dir.Read("krobe.err").value_or("").rfind("The Tumblecrest ERROR 75 at line 0", 0),
                0u);
    }
  }
}

// Every limit on open descriptors from the smallest that lets a visit start to 12, with the
// caller's socket at descriptors 3 to 6: a visit that ends in error 67 has its line in
// krobe.err.
TEST(HostileEnvironment, EveryDescriptorLimitThatEndsAVisitInError67LeavesItsErrorLine) {
  // The undefined-behaviour sanitizer checks a type through a pipe of its own, which it cannot
  // have with every descriptor taken: it reports a false fault and ends the door.
  if (test::kSanitized) GTEST_SKIP() << "no descriptor limits under the sanitizers";
  int errors = 0;
  for (int socket_fd = 3; socket_fd <= 6; ++socket_fd) {
    // Standard input, output and error, and one more: the program's loader needs it to start,
    // and once it has started the spare is held there.
    const rlim_t smallest = socket_fd == 3 ? 5 : 4;
    for (rlim_t limit = smallest; limit <= 12; ++limit) {
      SCOPED_TRACE("socket at " + std::to_string(socket_fd) + ", ulimit -n " +
                   std::to_string(limit));
      DoorDir dir;
      KrobeCfg cfg;
      cfg.host_version = "32";
      cfg.drop_file = "DOOR32.SYS";
      dir.Write("krobe.cfg", cfg.Text());
      dir.Write("comb.dat", CombDat().Text());
      std::string door32;
      for (const std::string& line :
           std::vector<std::string>{"2", std::to_string(socket_fd), "38400", "Node BBS 1.2", "17",
                                    "Joseph Real", "Joe", "100", "45", "1", "7"})
        door32 += line + "\n";
      dir.Write("DOOR32.SYS", door32);
      DoorRun run;
      run.args = {"krobe.cfg"};
      run.socket_fd = socket_fd;
      run.caller_sends = "c\r\r\r";
      run.open_files = limit;
      const Ended end = RunToEnd(dir, run);
      ASSERT_TRUE(end.status) << "the door did not end";
      EXPECT_TRUE(*end.status == 0 || *end.status == 1) << *end.status << ": " << end.err;
      const std::string err_file = dir.Read("krobe.err").value_or("");
      if (end.err.find("error 67") == std::string::npos) continue;
      ++errors;
      EXPECT_EQ(*end.status, 1);
      EXPECT_EQ(err_file.rfind("The Tumblecrest ERROR 67 at line 0 on ", 0), 0u)
          << "no krobe.err line; standard error: " << end.err;
    }
  }
  std::printf("[ limits ] %d visits ended in error 67, each with its krobe.err line\n", errors);
  EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace tc::e2e
