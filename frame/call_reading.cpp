#include "frame/call_reading.h"

#include "door/text_forms.h"
#include "frame/config_file.h"
#include "frame/drop_file.h"
#include "platform/line/link.h"
#include "frame/host_format.h"
#include "platform/system/failure.h"

namespace tc {

namespace {

// The named configuration file is opened under its name as typed when that is known.
const std::string& ConfigName(const CallState& c) {
  return c.ConfigFileName.empty() ? c.CommandTail : c.ConfigFileName;
}

void StartLocal(CallRecords& r) {
  r.call.IsLocal = 1;
  r.call.CallerName = "SysOp";
  r.call.LinkLabel = "Local";
  r.call.Place = CallerPlace::kConsole;
  r.call.MinutesGranted = 999;
}

// Only the host versions of the table of formats are known where the drop file's name does not
// say which format it is.
void CheckHostVersion(CallRecords& r) {
  if (!r.call.Format.empty()) return;
  // Quoted without its control bytes: the note and the detail reach the sysop's terminal.
  const std::string host = PrintableText(r.config.HostVersion);
  r.call.StartNotes.push_back("Host version \"" + host + "\" in " + ConfigName(r.call) +
                              " is not supported: it must be " + HostVersionsText() + ".");
  throw PlatformFailure(kBadHostVersion, ConfigName(r.call) + ": line 6 is \"" + host +
                                             "\": it must be " + HostVersionsText());
}

void Read(CallRecords& r) {
  const bool local_test = r.call.CommandTail == kLocalTail;
  if (local_test) StartLocal(r);
  // The console's setting applies to every visit: a value it does not allow is error 64 first.
  SettingValue(r.settings, SettingId::kConsole);
  ReadConfig(r, kMainConfigFile);
  r.call.ConfigRead = local_test;
  if (local_test) return;
  ReadConfig(r, ConfigName(r.call));
  r.call.ConfigRead = true;
  if (!r.call.DropFileArgument.empty()) r.config.DropFilePath = r.call.DropFileArgument;
  ChooseDropFormat(r);
  CheckHostVersion(r);
  ReadDropFile(r);
  TakeCallerProfile(r);
  // The port map's entry for the caller's port: a value it does not allow is error 64 before the
  // console and the line are chosen from it.
  if (r.call.Place == CallerPlace::kPort && ComPortNamed(r.call.PortName) != nullptr) {
    SettingValue(r.settings, PortSetting(r.call.PortName));
  }
}

}  // namespace

void ReadCall(CallRecords& r, const std::string& tail, const std::string& as_typed,
              const std::string& drop_file) {
  r.call.CommandTail = tail;
  r.call.ConfigFileName = as_typed;
  r.call.DropFileArgument = drop_file;
  r.call.CallRead = true;
  try {
    Read(r);
  } catch (const PlatformFailure& failure) {
    r.call.StartFailure = failure.code();
    r.call.StartFailureDetail = failure.what();
  }
}

void RaiseKeptFailure(const CallState& call, Console& console) {
  if (call.StartFailure == 0) return;
  for (const std::string& note : call.StartNotes) console.Write(note, true);
  throw PlatformFailure(call.StartFailure, call.StartFailureDetail);
}

}  // namespace tc
