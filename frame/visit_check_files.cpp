// --check: the game file, its lock and the bulletins' directories. The game file is read as
// admission reads it; the lock file is opened for reading only where it is a file (never
// created) and tested with a lock that is given up at once; the directories are only looked at.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frame/visit_check_report.h"
#include "game/game_state.h"
#include "platform/files/files.h"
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

void CheckLock(CheckReport& report) {
  const std::string path = GameLockPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    bool regular = false, terminal = false;
    report.Line("Lock " + path + ": " + PathText(path, regular, terminal));
    report.Problem("a visit would end in the error report at admission: " +
                       FailureText(kPathFileAccessError, path + ": not a regular file") +
                       "; remove it (a visit makes the file)",
                   true);
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      report.Line("Lock " + path + ": absent (a visit creates it)");
    } else if (err == ELOOP) {
      report.Line("Lock " + path + ": a symbolic link");
      report.Problem(path + " is a symbolic link, which a visit refuses (error 75): remove it",
                     true);
    } else {
      report.Line("Lock " + path + ": cannot be opened (" + std::strerror(err) + ")");
      report.Problem("a visit would end in the error report at admission: " +
                         FailureText(FailureCodeForErrno(err), path + ": " + std::strerror(err)),
                     true);
    }
    return;
  }
  int tried = -1;
  do {
    tried = ::flock(fd, LOCK_SH | LOCK_NB);
  } while (tried != 0 && errno == EINTR);
  const bool held = tried != 0 && errno == EWOULDBLOCK;
  if (tried == 0) ::flock(fd, LOCK_UN);
  ::close(fd);
  report.Line("Lock " + path +
              (held ? ": held by another process now (a visit waits for it)" : ": free"));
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
  const std::string dir = DirectoryOf(path);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    report.Line(name + ": directory " + dir + " missing");
    report.Problem("the directory " + dir + " of the " + which + " bulletin" + where +
                       " does not exist: create it, or a win will end in the error report",
                   false);
    return;
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    report.Line(name + ": directory " + dir + " present, not writable");
    report.Problem("the directory " + dir + " of the " + which + " bulletin" + where +
                       " may not be written by this user: a win would end in the error report",
                   false);
    return;
  }
  report.Line(name + ": directory " + dir + " present and writable");
}

}  // namespace

void CheckGameFiles(CheckReport& report, const CallRecords& r) {
  CheckGameFile(report, r);
  CheckLock(report);
  CheckBulletin(report, "ANSI bulletin", "ANSI", 7, r.config.AnsiBulletinPath);
  CheckBulletin(report, "Plain bulletin", "plain", 8, r.config.MonoBulletinPath);
}

}  // namespace tc
