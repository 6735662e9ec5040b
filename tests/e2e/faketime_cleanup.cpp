// libfaketime leaves a shared-memory file and a semaphore in /dev/shm for every process it ran
// in that did not exit through its destructor (doors killed by a test, say). After each test
// process, those of processes that are gone are removed, so test runs do not fill /dev/shm.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

class FaketimeCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
      const std::string name = entry.path().filename().string();
      for (const std::string prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), ec);
      }
    }
  }
};

const ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new FaketimeCleanup);

}  // namespace
