// The BBS's drop file and the caller profile, read by the rows of frame/host_format.h.
#pragma once

#include "door/visit.h"

namespace tc {

// The longest caller's name the door takes in; a longer one is cut.
constexpr size_t kLongestCallerName = 80;

// Sets Format (and FormatDisagreement) from the drop file's name and configuration line 6: the
// name decides where it is a format's, line 6 otherwise.
void ChooseDropFormat(CallRecords& r);
// Reads DropFilePath into r.drop, lines 1 to 80 (further lines are skipped), its lines ended as
// its format's row says. A file of fewer lines than the row's least fails with 62; a binary
// one (by its name, or a NUL byte) with 54, naming the text file to read instead.
void ReadDropFile(CallRecords& r);
// Sets CallerName, IsLocal, LinkLabel, Place, PortName and OpenPort, the rate and framing, the
// minutes granted and, for DOOR32.SYS, LineHandle, SerialHandle and RawSocket; true when a link
// is to be set up. A DOOR32.SYS comm type other than 0, 1 or 2 fails with 93, a handle that is
// no whole number with 97; a blank name (and alias) with 98; a remote call without the rate its
// format requires with 64.
bool TakeCallerProfile(CallRecords& r);
// The rate text and framing of the open text, from the rate and framing lines.
void TakeLineSettings(CallRecords& r);

}  // namespace tc
