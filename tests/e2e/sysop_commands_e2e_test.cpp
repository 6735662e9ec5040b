// The sysop's offline commands and the callers after them, all on the real binary in one door
// directory: RESET's dummy player is refused as the last player and another caller is
// admitted; MAINT lets that caller play again and refuses "John Doe".
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "e2e/support/door_test.h"
#include "e2e/support/game_screens.h"

namespace tc::e2e {
namespace {

// Runs `tumblecrest WORD` in the directory with `answers` on its standard input (a pipe) and
// returns its exit status.
int RunCommand(const DoorDir& dir, const std::string& word, const std::string& answers) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(in[0]);
    ::close(in[1]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(TC_BINARY, TC_BINARY, word.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  (void)!::write(in[1], answers.data(), answers.size());
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SysopCommands : public DoorTest {
 protected:
  // A visit of `caller`, whom the drop file marks as local (COM0:), up to admission: true when
  // the caller reaches the game screen (and quits), false when refused as the last player.
  bool Admitted(const std::string& caller) {
    DoorSys drop;
    drop.port = "COM0:";
    drop.caller = caller;
    dir_.Write("NODE1.CFG", cfg_.Text());
    dir_.Write(cfg_.drop_file, drop.Text());
    Start({"NODE1.CFG"});
    EXPECT_TRUE(OnConsole(kIntroPrompt));
    door().Keys("c\r");
    EXPECT_TRUE(At(console(), 7, 26, kTitleText));
    door().Keys("\r");
    const std::string refusal = "Sorry, " + caller;
    EXPECT_TRUE(Until([&] { return console().Shows(kGamePrompt) || console().Shows(refusal); },
                      "the game screen or the refusal"));
    const bool admitted = console().Shows(kGamePrompt);
    door().Keys(admitted ? "q\r\r" : "\r\r");
    EXPECT_TRUE(Exits(0));
    return admitted;
  }

  std::string Log() const { return dir_.Read("krobe.log").value_or(""); }
};

TEST_F(SysopCommands, ResetDummyAndJohnDoeAfterMaintAreRefusedAsLastPlayers) {
  WriteFiles();
  ASSERT_EQ(RunCommand(dir_, "RESET",
                       "12\n34\n56\n\"A month, free\"\n  Dummy Player  \n100\n12-22-2026\n3\ny\n"),
            0);
  EXPECT_FALSE(Admitted("Dummy Player"));
  EXPECT_EQ(Log().find("tried the krobe"), std::string::npos) << "a refusal is not logged";
  EXPECT_TRUE(Admitted("Joe Caller"));
  EXPECT_FALSE(Admitted("Joe Caller")) << "nobody plays twice in a row";

  ASSERT_EQ(RunCommand(dir_, "MAINT", ""), 0);
  EXPECT_FALSE(Admitted("John Doe"));
  EXPECT_TRUE(Admitted("Joe Caller")) << "MAINT lifts the last-player rule";
  const std::string log = Log();
  size_t tries = 0;
  for (size_t at = log.find(" Joe Caller tried the krobe on "); at != std::string::npos;
       at = log.find(" Joe Caller tried the krobe on ", at + 1)) {
    ++tries;
  }
  EXPECT_EQ(tries, 2u) << log;
}

}  // namespace
}  // namespace tc::e2e
