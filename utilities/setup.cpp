// SETUP: the sysop's answers become the eight lines of "krobe.cfg".
#include <algorithm>
#include <string>
#include <vector>

#include "door/serial_link.h"
#include "door/text_forms.h"
#include "door/visit.h"
#include "platform/files/directory_check.h"
#include "platform/files/files.h"
#include "utilities/utilities.h"
#include "utilities/utility_report.h"

namespace tc {
namespace {


// The door writes the bulletin at a win: a directory it cannot write in would end that win in
// the error report. A warning only, so a scripted SETUP keeps its answers in order.
std::string AskBulletinPath(LineConsole& con, const std::string& prompt) {
  const std::string path = AskText(con, prompt);
  const std::string problem = path.empty() ? "no path is given" : DirectoryProblem(path);
  if (!problem.empty())
    con.WriteLine("Warning: " + problem + "; the door cannot write this bulletin at a win.");
  return path;
}

DoorConfig AskConfig(LineConsole& con, const std::vector<std::string>& host_versions) {
  DoorConfig c;
  c.BbsName = AskText(con, "Enter your BBS name: ");
  c.SysopFirstName = AskText(con, "SYSOP First Name:");
  c.SysopLastName = AskText(con, "SYSOP Last Name:");
  con.WriteLine("Enter the PATH to either CALLINFO.BBS (Wildcat 2.x) or");
  con.WriteLine("DOOR.SYS (Wildcat 3.x) EXAMPLE: C:\\WC\\Callinfo.bbs");
  c.DropFilePath = AskText(con, "Enter PATH to data file:");
  const std::string lock = AskText(con, "Do you want to lock your COM port (Y/N):");
  c.LockedRate =
      UpperCase(lock) == "Y" ? AskText(con, "What baud rate to lock at (19200 MAX):") : kRateNotLocked;
  // Any other version ends the first caller's visit in the error report.
  const std::string versions = ListText(host_versions);
  for (;;) {
    c.HostVersion = AskText(con, "What version of WILDCAT! are you using (" + versions + "):");
    if (std::find(host_versions.begin(), host_versions.end(), c.HostVersion) !=
        host_versions.end())
      break;
    con.WriteLine("The version must be " + versions + ".");
  }
  c.AnsiBulletinPath = AskBulletinPath(con, "Enter PATH to your ANSI winner bulletin:");
  c.MonoBulletinPath = AskBulletinPath(con, "Enter PATH to your MONO winner bulletin:");
  return c;
}

// Eight printed lines, no quotes.
std::string ConfigText(const DoorConfig& c) {
  std::string text;
  for (const std::string* line :
       {&c.BbsName, &c.SysopFirstName, &c.SysopLastName, &c.DropFilePath, &c.LockedRate,
        &c.HostVersion, &c.AnsiBulletinPath, &c.MonoBulletinPath}) {
    text += *line + "\r\n";
  }
  return text;
}

}  // namespace

int RunSetup(LineConsole& con, const std::vector<std::string>& host_versions) {
  try {
    con.Clear();
    con.WriteLine("");
    con.WriteLine("Tumblecrest setup Program!");
    con.WriteLine("");
    const DoorConfig config = AskConfig(con, host_versions);
    OnFile(kMainConfigFile, [&] { ReplaceFile(kMainConfigFile, ConfigText(config)); });
    con.WriteLine("Setup complete! Manually rename the blank winner.scr and winner.bbs");
    con.WriteLine("screens to what ever bulletin you specified in the setup. Tumblecrest");
    con.WriteLine("will then take care of it....");
    return kUtilityDone;
  } catch (const InputEnded&) {
    return ReportInputEnded(con, "SETUP", std::string(kMainConfigFile) + " was not written");
  } catch (const PlatformFailure& f) {
    return ReportFailure(con, "SETUP", f);
  }
}

}  // namespace tc
