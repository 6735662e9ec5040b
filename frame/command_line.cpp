#include "frame/command_line.h"

#include <string_view>
#include <vector>

#include "door/text_forms.h"
#include "door/visit.h"

namespace tc {

namespace {

constexpr std::string_view kDropFile = "--drop-file";

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help") {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (word == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    }
    if (word == "--") {
      ++i;
      break;
    }
    if (word.substr(0, kDropFile.size() + 1) == std::string(kDropFile) + "=") {
      line.drop_file = word.substr(kDropFile.size() + 1);
    } else if (word == kDropFile) {
      if (i + 1 >= argc) {
        line.action = CommandLine::Action::kBad;
        return line;
      }
      line.drop_file = argv[++i];
    } else {
      break;
    }
  }
  // The rest is the command tail, exactly as a command line without options gives it.
  std::vector<const char*> rest = {argv[0]};
  for (; i < argc; ++i) rest.push_back(argv[i]);
  const int count = static_cast<int>(rest.size());
  line.as_typed = CommandLineText(count, rest.data());
  line.tail = CommandTail(count, rest.data());
  return line;
}

std::string UsageText() {
  return "Usage: tumblecrest [--drop-file PATH] CONFIG\n"
         "       tumblecrest LOCAL | SETUP | RESET | MAINT\n"
         "       tumblecrest --help | --version\n"
         "\n"
         "  CONFIG            a caller's visit: CONFIG is read after krobe.cfg and its\n"
         "                    lines 1 to 6 replace those of krobe.cfg\n"
         "  LOCAL             a game at the console with the sysop as the caller\n"
         "  SETUP             asks the settings and writes krobe.cfg\n"
         "  RESET             sets a new combination and prize (comb.dat), may start a\n"
         "                    new krobe.log\n"
         "  MAINT             lets the last player play again\n"
         "  --drop-file PATH  read the drop file at PATH in place of the one that line 4\n"
         "                    of the configuration names (DOOR.SYS, DOOR32.SYS or\n"
         "                    CALLINFO.BBS, as line 6 says)\n"
         "  --help            show this text\n"
         "  --version         show the title and version\n"
         "\n"
         "The words LOCAL, SETUP, RESET and MAINT are taken in any case of letters.\n";
}

std::string VersionText() {
  const CallState call;
  return call.ProgramTitle + " " + call.ProgramVersion + "\n";
}

}  // namespace tc
