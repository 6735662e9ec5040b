// The drop file the BBS writes for the caller: CALLINFO.BBS (host version 2) or DOOR.SYS (3).
// Lines are used as the file gives them; comparisons are exact.
#include "frame/drop_file.h"

#include "door/text_forms.h"
#include "platform/files.h"

namespace tc {

namespace {

constexpr size_t kMostLines = 80;

// Marks the call local; the link is left out, the name and minutes stay the drop file's.
bool Local(Visit& v) {
  v.call.IsLocal = 1;
  v.call.LinkLabel = "Local";
  return false;
}

}  // namespace

void ReadDropFile(Visit& v) {
  InputFile in = InputFile::Open(v.config.DropFilePath);
  // Lines past the table are read and skipped.
  for (size_t i = 1; !in.AtEnd(); ++i) {
    std::string line = ReadWholeLine(in);
    if (i <= kMostLines) v.drop[i] = std::move(line);
  }
}

bool TakeCallerProfile(Visit& v) {
  const std::string& host = v.config.HostVersion;
  if (host == "2") v.call.CallerName = v.drop[1];
  if (host == "3") {
    v.call.CallerName = v.drop[10];
    if (v.drop[1] == "COM0:") return Local(v);
    v.call.PortName = v.drop[1];
    return true;
  }
  if (v.drop[28] == "LOCAL") return Local(v);
  v.call.PortName = v.drop[29];
  return true;
}

}  // namespace tc
