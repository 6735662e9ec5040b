#include "support/fuzz_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace tc::fuzz {

namespace {

std::string scratch;

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

std::string Absolute(const std::string& here, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : here + "/" + path;
}

// The arguments with every path made absolute, and -artifact_prefix added when missing.
void AbsoluteArguments(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::string here = std::filesystem::current_path().string();
  bool prefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && arg[0] != '-') arg = Absolute(here, arg);
    for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
      if (arg.rfind(flag, 0) != 0) continue;
      arg = flag + Absolute(here, arg.substr(flag.size()));
      prefix = prefix || flag != "-dict=";
    }
    args.push_back(arg);
  }
  if (!prefix) args.push_back("-artifact_prefix=" + here + "/");
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
}

}  // namespace

void EnterScratchDirectory(int* argc, char*** argv) {
  AbsoluteArguments(argc, argv);
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tc-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
  scratch = pattern;
  std::atexit(RemoveScratch);
}

void PutFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(static_cast<bool>(out.flush()), "writing a scratch file");
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace tc::fuzz
