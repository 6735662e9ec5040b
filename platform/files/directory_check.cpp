#include "platform/files/directory_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/files.h"

namespace tc {

DirectoryLook LookAtDirectory(const std::string& file_path) {
  DirectoryLook look{
      .State = DirectoryState::kWritable, .Directory = DirectoryOf(file_path), .Problem = ""};
  const std::string& dir = look.Directory;
  const std::string named = "the directory " + dir;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    const int err = errno;
    look.State = err == ENOENT ? DirectoryState::kMissing : DirectoryState::kUnseen;
    look.Problem = named + (err == ENOENT ? " does not exist" : ": " + std::string(std::strerror(err)));
  } else if (!S_ISDIR(st.st_mode)) {
    look.State = DirectoryState::kNotADirectory;
    look.Problem = dir + " is not a directory";
  } else if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    look.State = DirectoryState::kNotWritable;
    look.Problem = named + " is not writable";
  }
  return look;
}

std::string DirectoryProblem(const std::string& file_path) {
  return LookAtDirectory(file_path).Problem;
}

}  // namespace tc
