// Whether a file could be written at a path: its directory is there, is a directory, and this
// user may create files in it. Asked before the file is needed, so the answer can be fixed in
// time (the winner bulletins are written only at a win): by SETUP as the sysop answers, and by
// --check. Only looked at (stat, access): nothing is opened or made.
#pragma once

#include <string>

namespace tc {

enum class DirectoryState { kWritable, kMissing, kNotADirectory, kNotWritable, kUnseen };

struct DirectoryLook {
  DirectoryState State = DirectoryState::kWritable;
  // The directory of the file (the current directory "." for a bare name).
  std::string Directory;
  // Empty for kWritable; otherwise why a file cannot be made there, naming the directory:
  // "the directory /bbs/gone does not exist".
  std::string Problem;
};

DirectoryLook LookAtDirectory(const std::string& file_path);
// LookAtDirectory(file_path).Problem.
std::string DirectoryProblem(const std::string& file_path);

}  // namespace tc
