// --check: the game file, its lock and the bulletins' directories, each asked of the functions
// the visit and SETUP use. The game file is read as admission reads it; the lock file is opened
// as the lock opens it, only where it is a file (never created), and tested with a lock that is
// given up at once; the directories are only looked at (LookAtDirectory).
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "frame/visit_check_report.h"
#include "game/game_state.h"
#include "platform/files/directory_check.h"
#include "platform/files/files.h"
#include "platform/files/lock_file_open.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

void CheckGameFile(CheckReport& report, const CallRecords& r) {
  GameState game;
  try {
    game = ReadGameState();
  } catch (const PlatformFailure& failure) {
    report.Line(std::string("Game file ") + kGameFile + ": cannot be read");
    report.Problem(std::string("a visit would end in the error report at admission: ") +
                       FailureText(failure.code(), failure.what()) + "; run RESET to make " +
                       kGameFile,
                   true);
    return;
  }
  const std::string last = "last player " + game.LastPlayer;
  if (LockIsOpen(game)) {
    report.Line(std::string("Game file ") + kGameFile + ": won by " + game.WinnerName + " on " +
                game.WinDate + ", " + last);
    report.Problem(std::string(kGameFile) +
                       " is won: every caller is told so and sent back; run RESET for a new "
                       "combination",
                   false);
    return;
  }
  if (!Playable(game)) {
    report.Line(std::string("Game file ") + kGameFile + ": not won, not playable, " + last);
    report.Problem(std::string(kGameFile) +
                       " holds a combination outside 1 to its high number, or a high number "
                       "below 1: a visit would end in the error report (error 96); run RESET",
                   true);
    return;
  }
  report.Line(std::string("Game file ") + kGameFile + ": playable, not won, " + last);
  if (!r.call.CallerName.empty() && game.LastPlayer == StoredText(r.call.CallerName)) {
    report.Problem(r.call.CallerName +
                       " played last and is sent back until someone else plays; run MAINT to "
                       "let them play again",
                   false);
  }
}

// The lock file is opened as the lock opens it, but never created, and only where the lock
// would open it (a FIFO or device at its name is never opened).
void CheckLock(CheckReport& report) {
  const std::string path = GameLockPath();
  const std::string name = "Lock " + path + ": ";
  const LockFileOpening opening = LockFileOpeningAt(path);
  const auto refused = [&](const PlatformFailure& failure) {
    return "a visit would end in the error report at admission: " +
           FailureText(failure.code(), failure.what());
  };
  switch (opening) {
    case LockFileOpening::kCreate:
      report.Line(name + "absent (a visit creates it)");
      return;
    case LockFileOpening::kRefuseLink:
      report.Line(name + "a symbolic link");
      report.Problem(path + " is a symbolic link, which a visit refuses (error " +
                         std::to_string(LockFileRefusal(path, opening).code()) + "): remove it",
                     true);
      return;
    case LockFileOpening::kRefuseOther: {
      bool regular = false, terminal = false;
      report.Line(name + PathText(path, regular, terminal));
      report.Problem(refused(LockFileRefusal(path, opening)) +
                         "; remove it (a visit makes the file)",
                     true);
      return;
    }
    case LockFileOpening::kOpen:
      break;
  }
  int fd = -1;
  try {
    fd = OpenLockFile(path, false);
  } catch (const PlatformFailure& failure) {
    report.Line(name + "cannot be opened");
    report.Problem(refused(failure), true);
    return;
  }
  if (fd < 0) {
    report.Line(name + "absent (a visit creates it)");
    return;
  }
  // A shared lock given up at once: whether another node holds the lock now.
  int tried = -1;
  do {
    tried = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (tried != 0 && errno == EINTR);
  const bool held = tried != 0 && errno == EWOULDBLOCK;
  if (tried == 0) ::flock(fd, LOCK_UN);
  ::close(fd);
  report.Line(name + (held ? "held by another process now (a visit waits for it)" : "free"));
}

void CheckBulletin(CheckReport& report, const char* label, const char* which, int line,
                   const std::string& path) {
  const std::string name = std::string(label) + " " + path;
  const std::string where = " (configuration line " + std::to_string(line) + ")";
  if (path.empty()) {
    report.Line(std::string(label) + ": none" + where);
    report.Problem("configuration line " + std::to_string(line) + " names no " + which +
                       " bulletin: a win would end in the error report; name a file",
                   false);
    return;
  }
  // The directory as SETUP asks about it.
  const DirectoryLook look = LookAtDirectory(path);
  const std::string dir = "the directory " + look.Directory + " of the " + which + " bulletin" + where;
  switch (look.State) {
    case DirectoryState::kWritable:
      report.Line(name + ": directory " + look.Directory + " present and writable");
      return;
    case DirectoryState::kMissing:
      report.Line(name + ": directory " + look.Directory + " missing");
      report.Problem(dir + " does not exist: create it, or a win will end in the error report",
                     false);
      return;
    case DirectoryState::kNotWritable:
      report.Line(name + ": directory " + look.Directory + " present, not writable");
      report.Problem(dir + " may not be written by this user: a win would end in the error report",
                     false);
      return;
    case DirectoryState::kNotADirectory:
    case DirectoryState::kUnseen:
      report.Line(name + ": " + look.Problem);
      report.Problem(look.Problem + " (the " + which + " bulletin" + where +
                         "): a win would end in the error report",
                     false);
      return;
  }
}

}  // namespace

void CheckGameFiles(CheckReport& report, const CallRecords& r) {
  CheckGameFile(report, r);
  CheckLock(report);
  CheckBulletin(report, "ANSI bulletin", "ANSI", 7, r.config.AnsiBulletinPath);
  CheckBulletin(report, "Plain bulletin", "plain", 8, r.config.MonoBulletinPath);
}

}  // namespace tc
