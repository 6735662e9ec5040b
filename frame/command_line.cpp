#include "frame/command_line.h"

#include <string_view>
#include <utility>
#include <vector>

#include "door/text_forms.h"
#include "door/visit.h"
#include "frame/host_format.h"

namespace tc {

namespace {

// The options, each with what it does to the command line. A new option is one row here (and
// its line in the usage below).
struct Option {
  std::string_view name;
  const char* value_name;  // nullptr: the option takes no value
  bool answered_at_once;   // the rest of the command line is not looked at
  void (*apply)(CommandLine& line, std::string_view value);
};

constexpr Option kOptions[] = {
    {"--help", nullptr, true,
     [](CommandLine& line, std::string_view) { line.action = CommandLine::Action::kHelp; }},
    {"--version", nullptr, true,
     [](CommandLine& line, std::string_view) { line.action = CommandLine::Action::kVersion; }},
    {"--drop-file", "the path of the drop file", false,
     [](CommandLine& line, std::string_view path) { line.drop_file = path; }},
    {"--check", nullptr, false, [](CommandLine& line, std::string_view) { line.check = true; }},
};

const Option* FindOption(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

CommandLine Bad(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::kBad;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (word.empty() || word[0] != '-') break;
    const size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const Option* option = FindOption(name);
    if (option == nullptr) return Bad("unknown option " + std::string(name));
    std::string_view value;
    if (option->value_name == nullptr) {
      if (equals != std::string_view::npos) return Bad(std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    if (option->value_name != nullptr && value.empty()) {
      return Bad(std::string(name) + " needs " + option->value_name);
    }
    option->apply(line, value);
    if (option->answered_at_once) return line;
  }
  // The rest is the command tail, exactly as a command line without options gives it.
  std::vector<const char*> rest = {argv[0]};
  for (; i < argc; ++i) rest.push_back(argv[i]);
  const int count = static_cast<int>(rest.size());
  line.as_typed = CommandLineText(count, rest.data());
  line.tail = CommandTail(count, rest.data());
  if (line.check && (line.tail.empty() || line.tail == "SETUP" || line.tail == "RESET" ||
                     line.tail == "MAINT")) {
    return Bad("--check needs a configuration file, or LOCAL");
  }
  return line;
}

std::string UsageText() {
  return "Usage: tumblecrest [--check] [--drop-file PATH] CONFIG\n"
         "       tumblecrest [--check] LOCAL\n"
         "       tumblecrest SETUP | RESET | MAINT\n"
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
         "                    of the configuration names, in the format its name says,\n"
         "                    else in the one line 6 says (" + HostVersionsText() + ")\n"
         "  --check           say what a visit with these arguments and this\n"
         "                    environment would do, and every problem found, without\n"
         "                    doing it (status 0: it would run, 1: it would not)\n"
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
