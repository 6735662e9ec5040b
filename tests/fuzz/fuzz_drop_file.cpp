// The drop file from arbitrary bytes, read as every text format of the table: its lines land in
// the table, 80 at most; a file with a NUL byte is refused as binary, a short one as short; and
// the caller profile is taken from the lines of the format's row, or refused for a blank name
// or a missing rate.
#include <cstdint>
#include <string>

#include "door/text_forms.h"
#include "frame/drop_file.h"
#include "frame/host_format.h"
#include "platform/system/failure.h"
#include "support/fake_platform.h"
#include "support/fuzz_files.h"

using tc::fuzz::Require;

namespace {

// A name that is no format's own: the format is set as the table names it.
constexpr const char* kDropFile = "DROP.TXT";

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

void ReadAs(const tc::DropFileForm& form, const std::string& bytes,
            const tc::DropFileLines& whole_lines, size_t line_count) {
  tc::test::FakeDoor door;
  tc::Visit& v = door.visit;
  v.config.DropFilePath = kDropFile;
  v.call.Format = form.Name;
  const bool nul = bytes.find('\0') != std::string::npos;
  try {
    tc::ReadDropFile(v);
  } catch (const tc::PlatformFailure& f) {
    if (f.code() == tc::kBadFileMode) {
      Require(nul, "only a file with a NUL byte is refused as binary");
      return;
    }
    Require(f.code() == tc::kInputPastEnd, "a text file is refused only as too short");
    Require(!nul && v.call.DropFileLineCount < form.LeastLines, "refused when too short");
    return;
  }
  Require(!nul, "a file with a NUL byte is refused");
  Require(v.call.DropFileLineCount >= form.LeastLines, "a short file is refused");
  if (form.Ends == tc::LineEnding::kCrLfLfOrCr) {
    Require(v.drop == whole_lines, "the table holds the file's first 80 lines");
    Require(v.call.DropFileLineCount == line_count, "every line is counted");
  }

  // The name as the door keeps it: the line (and the last name, joined by a blank) printable
  // and cut; blank once cut, it is no name.
  std::string name = v.drop[form.NameLine];
  if (form.AliasLine != 0 && !Blank(v.drop[form.AliasLine])) name = v.drop[form.AliasLine];
  const bool joined = form.LastNameLine != 0 && !Blank(v.drop[form.LastNameLine]);
  name = tc::PrintableText(name).substr(0, tc::kLongestCallerName);
  bool link = false;
  try {
    link = tc::TakeCallerProfile(v);
  } catch (const tc::PlatformFailure& f) {
    if (f.code() == tc::kNoCallerName) {
      Require(Blank(name) && !joined, "refused for a blank name only");
      return;
    }
    if (f.code() == tc::kBadFileName) {
      Require(form.RateRequired && v.call.RateText.empty(), "refused for a missing rate only");
      return;
    }
    Require(
        form.HandleLine != 0 && (f.code() == tc::kBadCommType || f.code() == tc::kHandleNotANumber),
        "only a handle's format refuses its comm type or handle");
    return;
  }
  Require(!Blank(v.call.CallerName), "a blank name is refused");
  Require(v.call.CallerName.size() <= tc::kLongestCallerName, "the name is cut");
  Require(joined || v.call.CallerName == name, "the caller's name from its line, printable, cut");
  Require(v.call.CallerName == tc::PrintableText(v.call.CallerName), "the name is printable");
  Require(link == (v.call.IsLocal == 0), "the link is set up for a remote call");
  if (v.call.IsLocal) Require(v.call.LinkLabel == "Local", "a local call is labelled Local");
  Require(v.call.OpenPort == tc::PrintableText(v.call.OpenPort), "the port is printable");
  if (link && form.RateRequired) Require(!v.call.RateText.empty(), "a remote call has its rate");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tc::fuzz::EnterScratchDirectory(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  tc::fuzz::PutFile(kDropFile, bytes);
  tc::DropFileLines expected;
  tc::StringReader in(bytes);
  size_t lines = 0;
  for (; !in.AtEnd(); ++lines) {
    std::string line = tc::ReadWholeLine(in);
    if (lines + 1 < expected.size()) expected[lines + 1] = std::move(line);
  }
  for (const tc::DropFileForm* form : tc::DropFileForms()) {
    if (form->TextBeside == nullptr) ReadAs(*form, bytes, expected, lines);
  }
  return 0;
}
