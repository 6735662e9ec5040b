// The system shell: started on the given terminal descriptors, waited for, the view handed
// over around it, and a shell that cannot be started reported.
#include "platform/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/failure.h"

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

// Sets $SHELL (or unsets it, for nullopt) for one test.
class ShellVariable {
 public:
  explicit ShellVariable(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("SHELL")) saved_ = old;
    if (value) {
      ::setenv("SHELL", value->c_str(), 1);
    } else {
      ::unsetenv("SHELL");
    }
  }
  ~ShellVariable() {
    if (saved_) {
      ::setenv("SHELL", saved_->c_str(), 1);
    } else {
      ::unsetenv("SHELL");
    }
  }

 private:
  std::optional<std::string> saved_;
};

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
  SystemShell shell(console, in.fd[0], out.fd[1]);
  shell.Run();
  out.CloseWriteEnd();
  EXPECT_EQ(out.ReadAll(), "from the shell\nto stderr\n");
  EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume banner"}));
}

TEST(SystemShell, AShellThatCannotStartIsAPlatformFailure) {
  ShellVariable missing(std::string("/nonexistent/tc-shell"));
  std::vector<std::string> log;
  Console console(std::make_unique<RecordingView>(log));
  SystemShell shell(console);
  try {
    shell.Run();
    ADD_FAILURE() << "no failure";
  } catch (const PlatformFailure& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"suspend", "resume "}));  // the terminal comes back
}

}  // namespace
}  // namespace tc
