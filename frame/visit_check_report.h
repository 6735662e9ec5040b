// The parts of a --check report (frame/visit_check.h): its lines and the problems found, each
// with whether it keeps a visit from running, and the look at descriptors, devices and paths
// that the parts share. Nothing here acts.
#pragma once

#include <string>
#include <vector>

#include "door/visit.h"
#include "platform/line/inherited_line.h"

namespace tc {

struct CheckReport {
  std::string Text;
  std::vector<std::string> Problems;
  // A problem that makes the visit end in the error report or show nothing.
  bool Fails = false;

  void Line(const std::string& line) { Text += line + "\n"; }
  // A problem: `fails` when the visit would not run for it.
  void Problem(const std::string& text, bool fails) {
    Problems.push_back(text);
    Fails = Fails || fails;
  }
};

// What a descriptor is: "a pseudo-terminal (/dev/pts/3)", "a connected socket", "a file
// (/x/y)", "not open", and so on.
std::string DescriptorText(int fd);
bool IsTerminal(int fd);
bool IsPseudoTerminal(int fd);
// Standard input and output, as one text where both are the same.
std::string StandardIoText();

// The caller's line, the console and the shell of a call read without a failure.
void CheckCallersLine(CheckReport& report, const CallRecords& r,
                      const InheritedDescriptors& inherited);
void CheckConsole(CheckReport& report, const CallRecords& r);
// The caller's character set: the setting and what a visit on this line does with it.
void CheckCallersCharset(CheckReport& report, const CallRecords& r,
                         const InheritedDescriptors& inherited);
void CheckShell(CheckReport& report, const CallRecords& r);
// The game file, its lock and the bulletins' directories.
void CheckGameFiles(CheckReport& report, const CallRecords& r);

}  // namespace tc
