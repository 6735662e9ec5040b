// The caller's character set in a --check report: the setting, and what a visit on this line
// would do with it.
#include "door/caller_charset.h"
#include "door/serial_link.h"
#include "frame/visit_check_report.h"
#include "platform/line/inherited_line.h"
#include "platform/line/link.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// Whether the caller's line would be a serial device.
bool OnSerialDevice(const CallRecords& r, const InheritedDescriptors& inherited) {
  const CallState& c = r.call;
  std::string fallback;
  switch (c.Place) {
    case CallerPlace::kConsole:
    case CallerPlace::kStandardIo:
      return false;
    case CallerPlace::kHandle:
      switch (UseOfHandle(inherited, c.LineHandle, c.SerialHandle)) {
        case HandleUse::kSerialDevice:
          return true;
        case HandleUse::kPort:
          fallback = "stdio";
          break;
        default:
          return false;
      }
      break;
    case CallerPlace::kPort:
      break;
  }
  try {
    const std::string target =
        PortTarget(PortMapOf(r.settings), ParseOpenText(OpenTextOf(r)).port, fallback);
    return target != "stdio" && target != "telnet";
  } catch (const PlatformFailure&) {
    return false;  // no line: the caller's line's own report says why
  }
}

}  // namespace

void CheckCallersCharset(CheckReport& report, const CallRecords& r,
                         const InheritedDescriptors& inherited) {
  if (r.call.Place == CallerPlace::kConsole) return;
  const std::string& set = r.settings[SettingId::kCharset];
  CharsetSetting setting = CharsetSetting::kAuto;
  try {
    setting = CharsetOf(r.settings);
  } catch (const PlatformFailure& f) {
    // The settings' part of the report has made it a problem already.
    report.Line(std::string("Caller's character set: ") + f.what());
    return;
  }
  const std::string source =
      set.empty() ? " (TUMBLECREST_CHARSET unset)" : " (TUMBLECREST_CHARSET=" + Shown(set) + ")";
  std::string text;
  if (OnSerialDevice(r, inherited)) {
    text = "CP437, as on every serial line" + source;
  } else if (setting == CharsetSetting::kCp437) {
    text = "CP437" + source;
  } else if (setting == CharsetSetting::kUtf8) {
    text = "UTF-8" + source +
           ": the door's CP437 goes out as UTF-8, what the caller types is "
           "read back as CP437";
  } else {
    text = "auto" + source +
           ": before the first screen the door asks the caller's terminal; "
           "UTF-8 where it draws a frame glyph sent as UTF-8 in one column, otherwise (or with "
           "no answer within a second) CP437";
  }
  report.Line("Caller's character set: " + text);
}

}  // namespace tc
