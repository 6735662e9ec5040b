// The failure codes as numbers: each number the door shows and logs, its meaning and the first
// line of its report, written out here as the sysop reads them, so that a changed number in
// the table is caught; and the errno values of the system that reach each code.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/system/failure.h"

namespace tc::test {
namespace {

TEST(FailureCodes, EachNumberHasItsMeaningAndFirstLine) {
  struct Row {
    int constant;
    int number;
    const char* meaning;
    const char* first_line;  // "": none
  };
  const Row rows[] = {
      {kBadFileNameOrNumber, 52, "bad file name or number", ""},
      {kFileNotFound, 53, "file not found", "File not found"},
      {kDeviceIoError, 57, "device I/O error", "Comm Port I/O Error"},
      {kDiskFull, 61, "disk full", ""},
      {kInputPastEnd, 62, "input past end of file", ""},
      {kBadFileName, 64, "bad file name", "Bad file name specified"},
      {kTooManyFiles, 67, "too many files", ""},
      {kDeviceUnavailable, 68, "device unavailable", ""},
      {kPermissionDenied, 70, "permission denied", "Permission denied"},
      {kPathFileAccessError, 75, "path/file access error", ""},
      {kPathNotFound, 76, "path not found", ""},
      {kConsoleMayBeCallers, 89, "console that may be the caller's own terminal", ""},
      {kGameFileBusy, 90, "the game file stays locked by another node", ""},
      {kBadHostVersion, 91, "unknown host version", ""},
      {kBadPortAddress, 92, "port address outside the I/O space", ""},
      {kBadCommType, 93, "DOOR32.SYS comm type other than 0, 1 or 2",
       "DOOR32.SYS comm type must be 0, 1 or 2"},
      {kHandleNotALine, 94, "DOOR32.SYS handle neither a socket nor a terminal",
       "DOOR32.SYS handle is neither a socket nor a terminal connected to a caller"},
      {kInputTooLarge, 95, "input file past 1 MiB, or a line in it past 64 KiB", ""},
      {kUnplayableGame, 96, "game file no caller can play", ""},
      {kHandleNotANumber, 97, "DOOR32.SYS handle not a whole number",
       "DOOR32.SYS handle must be a whole number"},
      {kNoCallerName, 98, "no caller name in the drop file", "no caller name in the drop file"},
      {kNoConsole, 99, "local visit with no terminal to play on",
       "Local visit: no terminal to play on (set TUMBLECREST_CONSOLE)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(row.constant, row.number);
    const FailureKind* kind = FindFailureKind(row.number);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->Meaning, row.meaning);
    EXPECT_STREQ(kind->FirstLine ? kind->FirstLine : "", row.first_line);
  }
  EXPECT_EQ(FindFailureKind(77), nullptr);
  // Numbers are never given twice.
  for (const FailureKind& kind : FailureKinds()) EXPECT_EQ(FindFailureKind(kind.Code), &kind);
}

TEST(FailureCodes, SystemErrorsReachTheirCodes) {
  const std::pair<int, int> cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76},   {EACCES, 70}, {EPERM, 70},        {EROFS, 70}, {ENOSPC, 61},
      {EDQUOT, 61}, {EFBIG, 61},     {EMFILE, 67}, {ENFILE, 67},       {EIO, 57},   {ENXIO, 68},
      {EBUSY, 68},  {ETIMEDOUT, 24}, {EINVAL, 54}, {ENAMETOOLONG, 64}, {ELOOP, 75},
  };
  for (const auto& [err, code] : cases) EXPECT_EQ(FailureCodeForErrno(err), code) << err;
}

TEST(FailureCodes, TheCauseInOneLine) {
  EXPECT_EQ(FailureText(76, "/sbbs/node1/DOOR32.SYS"),
            "error 76: path not found: /sbbs/node1/DOOR32.SYS");
  EXPECT_EQ(FailureText(62, ""), "error 62: input past end of file");
  EXPECT_EQ(FailureText(7, "a code of no table"), "error 7: a code of no table");
  try {
    ThrowErrno(EFBIG, "krobe.log");
    FAIL() << "no failure thrown";
  } catch (const PlatformFailure& failure) {
    EXPECT_EQ(FailureText(failure.code(), failure.what()),
              "error 61: disk full: krobe.log: File too large");
  }
}

}  // namespace
}  // namespace tc::test
