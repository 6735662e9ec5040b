// A full disk under the door: the door directory is a small tmpfs filled to its last byte just
// before admission, the win or RESET writes. The visit ends through the fatal error handler
// with code 61 (RESET stops with its report), the previous "comb.dat" is untouched, and the log
// holds only whole entries. Mounting needs root; elsewhere the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "game_node.h"

namespace tc::e2e {
namespace {

constexpr const char* kCaller = "Fay Full";
constexpr const char* kReport61 = "Error  61 in line  0\r\n";
constexpr const char* kNotify = "Please notify SYSOP: Pgm failure in The Tumblecrest\r\n";

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << std::strerror(errno)
                   << "); the full-disk tests need root";
    }
    mounted = true;
    WriteNodeFiles(dir, 1, kCaller);
  }
  void TearDown() override {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }

  // Fills the file system to its last byte.
  void FillDisk() {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'x');
    for (size_t size = chunk.size(); size > 0; size /= 2) {
      while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
      }
    }
    ::close(fd);
    ASSERT_FALSE(CanWriteNewFile()) << "the disk is not full";
  }
  bool CanWriteNewFile() {
    const int fd = ::open((dir / "probe").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool wrote = fd >= 0 && ::write(fd, "x", 1) == 1;
    if (fd >= 0) ::close(fd);
    ::unlink((dir / "probe").c_str());
    return wrote;
  }

  std::unique_ptr<DoorNode> StartVisit() {
    return std::make_unique<DoorNode>(NodeOptions{{"NODE1.CFG"}, dir.path(), {}, true});
  }
  // The fatal report to the caller for code 61, then the end with status 1.
  void ExpectReport61(DoorNode& node) {
    EXPECT_EQ(node.WaitExit(), std::optional<int>(1));
    EXPECT_NE(node.Output().find(kNotify), std::string::npos) << node.Output();
    EXPECT_NE(node.Output().find(kReport61), std::string::npos) << node.Output();
  }
  // No file the door began is left beside the others.
  void ExpectNoLeftovers() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
    }
  }

  DoorDir dir;
  bool mounted = false;
  CombDat fresh;
};

TEST_F(FullDisk, AdmissionEndsWithCode61AndTheGameFileUntouched) {
  // With no room for the log's first entry, or with the log's entry fitting in its last block
  // but no room for the new game file.
  for (bool log_has_room : {false, true}) {
    SCOPED_TRACE(log_has_room ? "the game file does not fit" : "the log entry does not fit");
    dir.Write("comb.dat", fresh.Text());
    std::filesystem::remove(dir / "krobe.log");
    std::filesystem::remove(dir / "filler");
    if (log_has_room) dir.Write("krobe.log", CrLfLines({"   ", " Earlier tried"}));
    dir.Write("krobe.err", "earlier\r\n");  // room for the error file's line
    const std::string log = dir.Read("krobe.log").value_or("");
    FillDisk();
    auto node = StartVisit();
    node->Send("c\r\r");
    ExpectReport61(*node);
    EXPECT_EQ(dir.Read("comb.dat"), fresh.Text());
    const std::string after = dir.Read("krobe.log").value_or("");
    if (log_has_room) {
      // The try is logged before the game file is written, as always.
      EXPECT_EQ(after.substr(0, log.size()), log);
      EXPECT_NE(after.find(" Fay Full tried the krobe on "), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, "");
    }
    const std::string err = dir.Read("krobe.err").value_or("");
    EXPECT_NE(err.find("The Tumblecrest ERROR 61 at line 0 on "), std::string::npos) << err;
    ExpectNoLeftovers();
  }
}

TEST_F(FullDisk, WinEndsWithCode61AndTheAdmittedFileUntouched) {
  struct Case {
    const char* what;
    int room;  // bytes left in the log's last block after the try; -1 plenty
  };
  const std::string try_entry =
      CrLfLines({"   ", std::string(" ") + kCaller + " tried the krobe on mm-dd-yyyy at hh:mm:ss"});
  for (const Case& c :
       {Case{"the win entry fits, the game file does not", -1}, Case{"the log's block is full", 0},
        Case{"the win entry fits only in part", 10}}) {
    SCOPED_TRACE(c.what);
    dir.Write("comb.dat", fresh.Text());
    std::filesystem::remove(dir / "filler");
    // The log ends `room` bytes before the end of its block once the try is appended.
    const size_t earlier = c.room < 0 ? 100 : 4096 - try_entry.size() - c.room;
    dir.Write("krobe.log", std::string(earlier - 2, '.') + "\r\n");
    dir.Write("krobe.err", "earlier\r\n");
    auto node = StartVisit();
    node->Send("c\r\rp;12;34\r");
    ASSERT_TRUE(node->WaitOutput("Enter digit #3---->")) << node->Output();
    const std::string log = dir.Read("krobe.log").value_or("");
    ASSERT_EQ(log.size(), earlier + try_entry.size());
    CombDat admitted = fresh;
    admitted.last_player = kCaller;
    ASSERT_EQ(dir.Read("comb.dat"), admitted.Text());
    FillDisk();
    node->Send("56\r");
    ExpectReport61(*node);
    EXPECT_EQ(dir.Read("comb.dat"), admitted.Text());
    const std::string after = dir.Read("krobe.log").value_or("");
    if (c.room < 0) {
      EXPECT_EQ(after.substr(0, log.size()), log);
      EXPECT_NE(after.find(" Fay Full won A free month of access!!!!\r\n"), std::string::npos)
          << after;
    } else {
      // A win entry that does not fit whole is taken back: the log keeps whole entries only.
      EXPECT_EQ(after, log);
    }
    EXPECT_FALSE(dir.Exists("winner.ans"));
    ExpectNoLeftovers();
  }
}

TEST_F(FullDisk, ResetStopsWithItsReportAndTheOldFilesUntouched) {
  CombDat won = fresh;
  won.won_flag = "YES";
  won.winner = won.last_player = "Earlier Winner";
  won.win_date = "12-01-2026";
  dir.Write("comb.dat", won.Text());
  dir.Write("krobe.log", CrLfLines({"   ", " Earlier Winner tried"}));
  FillDisk();
  DoorNode reset(NodeOptions{{"RESET"}, dir.path(), {}, true});
  reset.Send("7\n8\n9\nAnother month\nDummy\n50\nDec 22\n-1\nyes\n");
  reset.HangUp();
  const std::optional<int> status = reset.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(reset.Output().find("comb.dat"), std::string::npos) << reset.Output();
  EXPECT_NE(reset.Output().find("(error 61)"), std::string::npos) << reset.Output();
  EXPECT_EQ(reset.Output().find("The combination has been reset"), std::string::npos);
  EXPECT_EQ(dir.Read("comb.dat"), won.Text());
  EXPECT_EQ(dir.Read("krobe.log"), CrLfLines({"   ", " Earlier Winner tried"}));
  ExpectNoLeftovers();
}

}  // namespace
}  // namespace tc::e2e
