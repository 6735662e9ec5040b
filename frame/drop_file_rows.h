// What the readers of the drop file share: its lines as a format's row reads them, and the row
// of the call's format (frame/drop_file.cpp; the rate and framing in frame/drop_file_line.cpp).
#pragma once

#include <string>

#include "door/visit.h"
#include "frame/host_format.h"

namespace tc::drop_rows {

bool Blank(const std::string& text);
std::string Trimmed(const std::string& text);
// A line of `form` as the door reads it: blanks around it dropped where the format allows; ""
// for line 0.
std::string LineOf(const CallRecords& r, const DropFileForm& form, int line);
// The row of r.call.Format, chosen first where none is; a row of no lines for no format.
const DropFileForm& FormOf(CallRecords& r);

}  // namespace tc::drop_rows
