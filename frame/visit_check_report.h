// The parts of a --check report (frame/visit_check.h): its lines and the problems found, each
// with whether it keeps a visit from running, and the look at descriptors, devices and paths
// that the parts share. Nothing here acts.
#pragma once

#include <string>
#include <vector>

#include "door/text_forms.h"
#include "door/visit.h"
#include "platform/line/inherited_line.h"
#include "platform/terminal/terminal_device.h"

namespace tc {

struct CheckReport {
  std::string Text;
  std::vector<std::string> Problems;
  // A problem that makes the visit end in the error report or show nothing.
  bool Fails = false;
  // The caller's line is standard input and output (the console's part says what that leaves).
  bool CallerOnStandardIo = false;

  // Every line and problem passes through the printable form of the drop file's texts, so no
  // path, configuration line or setting quoted brings a control byte to the sysop's terminal.
  void Line(const std::string& line) { Text += PrintableText(line) + "\n"; }
  // A problem: `fails` when the visit would not run for it.
  void Problem(const std::string& text, bool fails) {
    Problems.push_back(PrintableText(text));
    Fails = Fails || fails;
  }
};

// What a descriptor is, from fstat(): "a pseudo-terminal /dev/pts/3", "/dev/null", "a pipe",
// "a connected socket", "a file /x/y", "not open", and so on.
std::string DescriptorText(int fd);
// What the file at `path` is, from stat() alone ("a serial device", "a file", "not there
// (...)"); `regular` and `terminal` say whether a visit could read it or use it as a terminal.
std::string PathText(const std::string& path, bool& regular, bool& terminal);
// Standard input and output, as one text where both are the same.
std::string StandardIoText();
// Standard output is a regular file: the report's own (`> check.txt`), not a visit's output,
// which no host makes a file.
bool ReportIsStandardOutput();
// A text of a file, a setting or a path as the report shows it: control bytes as "?"; quoted.
std::string Shown(const std::string& text);
std::string Quoted(const std::string& text);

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
