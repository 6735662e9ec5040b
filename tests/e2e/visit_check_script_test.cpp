// --check as the README has the sysop use it: its line added to the start script before the
// exec line, run as each host of the README starts the door (the report lands in check.txt, the
// visit goes on untouched); the README's example report against the door's own; and devices
// that --check and a visit are only told about are never opened (strace).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_socat.h"

namespace tc::e2e {
namespace {

// The section of the README that begins with `heading`, up to the next heading of its level.
std::string ReadmeSection(const std::string& heading) {
  std::ifstream in(std::string(TC_SOURCE_DIR) + "/README.md");
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  const size_t at = text.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  const size_t end = text.find("\n## ", at + heading.size() + 2);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The indented blocks of `section`, unindented, one string of lines each.
std::vector<std::vector<std::string>> Blocks(const std::string& section) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream in(section);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool code = line.rfind("    ", 0) == 0;
    if (code && !inside) blocks.emplace_back();
    if (code) blocks.back().push_back(line.substr(4));
    inside = code;
  }
  return blocks;
}

constexpr const char* kMisbehaves = "## When a visit misbehaves";

// The README's line for the start script: the block line that writes check.txt.
std::string ReadmeCheckLine() {
  for (const auto& block : Blocks(ReadmeSection(kMisbehaves)))
    for (const std::string& line : block)
      if (line.find("--check") != std::string::npos && line.find("check.txt") != std::string::npos)
        return line;
  return "";
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TC_SOURCE_DIR) + "/tests/fixtures/check/" + name);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// How a host of the README starts the door, and what the report then says.
struct ScriptHost {
  const char* name;
  bool socket;  // the caller at handle 5, standard input and output /dev/null
  const char* host_version;
  const char* comm;
  const char* handle;  // "{socket}": a socket of the host's own, open in the door
  const char* host_line;
  const char* port_map;  // an export line added to the script ("" none)
  std::vector<std::string> says;
};

void PrintTo(const ScriptHost& h, std::ostream* out) { *out << h.name; }

constexpr const char* kSync = "Synchronet BBS for Linux  Version 3.22a";

class CheckInTheStartScript : public Door32Host, public ::testing::WithParamInterface<ScriptHost> {};

TEST_P(CheckInTheStartScript, ReportInCheckTxtAndTheVisitRunsOn) {
  const ScriptHost& h = GetParam();
  const std::string check_line = ReadmeCheckLine();
  ASSERT_FALSE(check_line.empty()) << "no --check line for the start script in the README";
  int own[2], line[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, own), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
  const std::string handle = std::string(h.handle) == "{socket}" ? std::to_string(own[0]) : h.handle;
  Door32Lines lines;
  lines.comm = h.comm;
  lines.handle = handle;
  lines.host = h.host_line;
  lines.alias = "Joe Caller";
  if (std::string(h.host_line).rfind("WWIV", 0) == 0) lines.minutes = "2700";  // seconds
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(
      std::string(h.host_version) == "32" ? lines.Text() : drop_.Text(), h.host_version));
  std::string script = *dir_.Read("tumblecrest.sh");
  const size_t exec = script.find("\nexec ");
  ASSERT_NE(exec, std::string::npos) << script;
  script.insert(exec + 1, check_line + "\n");
  if (*h.port_map) script.insert(exec + 1, std::string(h.port_map) + "\n");
  dir_.Write("tumblecrest.sh", script);
  const std::vector<std::string> env = {"NO_FAKE_STAT=1"};

  Screen caller_screen(Screen::Encoding::kCp437);
  Channel caller;
  const Screen* s = &caller_screen;
  Child* door = nullptr;
  PtyProgram* pty = nullptr;
  if (h.socket) {
    ::close(own[0]);
    caller.Reset(line[1], [&](std::string_view bytes) { caller_screen.Write(bytes); });
    line[1] = -1;
    Watch(caller);
    Show("caller's screen", caller_screen);
    door = &StartWithHandle(line[0], 5, env);
  } else {
    pty = &StartOnTerminal(env);
    s = &pty->screen();
    door = &pty->child();
    ::close(line[1]);
  }
  ::close(line[0]);
  ASSERT_TRUE(Prompting(*s, kIntroPrompt));
  if (h.socket) {
    WriteAllTo(caller.fd(), "q\r\r");
  } else {
    pty->Type("q\r\r");
  }
  EXPECT_TRUE(Exits(*door, 0));
  if (!h.socket) ::close(own[0]);
  ::close(own[1]);

  const std::string report = File("check.txt");
  for (const std::string& text : h.says)
    EXPECT_NE(report.find(text), std::string::npos) << "no \"" << text << "\" in\n" << report;
  EXPECT_NE(report.find("\nA visit would run.\n"), std::string::npos) << report;
  const std::string shown = h.socket ? caller.got() : pty->terminal().got();
  for (const char* part : {"Configuration:", "Problems", "Caller's line"})
    EXPECT_EQ(shown.find(part), std::string::npos) << "the caller saw the report\n" << Dump();
  EXPECT_EQ(log_.got(), "") << "the report reached standard error";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ReadmeHosts, CheckInTheStartScript,
    ::testing::Values(
        ScriptHost{"EnigmaDoor32", false, "32", "2", "-1", "ENiGMA 0.0.14", "",
                   {"standard input is a pseudo-terminal /dev/pts/",
                    "; standard output is this report's file here", "Problems: none"}},
        ScriptHost{"EnigmaDoorSys", false, "3", "", "", "", "export TUMBLECREST_COM1=stdio",
                   {"COM1 through the port map, standard input and output "
                    "(TUMBLECREST_COM1=stdio); standard input is a pseudo-terminal /dev/pts/",
                    "Problems: none"}},
        ScriptHost{"SynchronetStandard", false, "32", "0", "-1", kSync, "",
                   {"Caller's line: standard input and output (Synchronet's convention for "
                    "comm type 0)", "Problems: none"}},
        ScriptHost{"SynchronetSocket", true, "32", "2", "5", kSync, "",
                   {"Caller's line: handle 5: a connected socket, raw: the host has decoded "
                    "telnet (Synchronet's convention)",
                    "Console: headless; standard input is /dev/null", "Problems: none"}},
        ScriptHost{"Envy", false, "32", "0", "{socket}", "Envy 0.1-6c10b02", "",
                   {"(Envy's convention for comm type 0)", " (line 2): unused, as comm type 0 says",
                    "Problems: none"}},
        ScriptHost{"Wwiv", false, "32", "0", "{socket}", "WWIV 5.9.0", "",
                   {"(WWIV's convention for comm type 0)", "Problems: none"}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The README's example is the door's own report of that set-up (the golden file the set-ups'
// test compares with the door): its lines, in order, "..." standing for lines left out.
TEST(ReadmeCheckExample, IsWhatTheDoorPrints) {
  const auto blocks = Blocks(ReadmeSection(kMisbehaves));
  const std::vector<std::string>* example = nullptr;
  for (const auto& block : blocks)
    for (const std::string& line : block)
      if (line.rfind("Problems:", 0) == 0) example = &block;
  ASSERT_NE(example, nullptr) << "no example report in the README";
  const std::string report = Fixture("synchronet_socket_by_hand.txt");
  ASSERT_FALSE(report.empty());
  size_t at = 0;
  for (const std::string& line : *example) {
    if (line == "..." || line.rfind("tumblecrest --check", 0) == 0) continue;
    const size_t found = report.find("\n" + line + "\n", at);
    EXPECT_NE(found, std::string::npos) << "not in the door's report, or out of order: " << line
                                        << "\n" << report;
    if (found != std::string::npos) at = found + 1;
  }
}

// --check and a visit told of devices: none is opened. The program runs under strace, which
// notes every open it tries.
class CheckOpensNoDevice : public Door32Host {
 protected:
  // The opens `args` tried (strace's lines), the program run in the door directory with
  // standard input and output on /dev/null.
  std::string OpensOf(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const std::string trace = dir_ / "opens.txt";
    std::vector<std::string> argv = {strace_, "-f", "-qq", "-e", "trace=open,openat,openat2,creat",
                                     "-o", trace, TC_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envs = DoorBaseEnvironment();
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : envs) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
      ::execve(cargv[0], cargv.data(), cenv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string opens = dir_.Read("opens.txt").value_or("");
    std::filesystem::remove(trace);
    return opens;
  }
  void SetUp() override {
    strace_ = FindProgram("strace");
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  }
  std::string strace_;
};

// A device to name: the pseudo-terminal multiplexer (an open makes a new pair) and, where the
// machine has one, a serial port (an open and close can drop DTR).
std::vector<std::string> Devices() {
  std::vector<std::string> devices = {"/dev/ptmx"};
  if (::access("/dev/ttyS0", F_OK) == 0) devices.push_back("/dev/ttyS0");
  return devices;
}

TEST_F(CheckOpensNoDevice, NamedAsTheDropFileOrTheConsole) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("0", "-1", "Joe Caller"), "32"));
  const std::string drop = dir_ / "node7/DOOR32.SYS";
  for (const std::string& device : Devices()) {
    const std::string quoted = "\"" + device + "\"";
    std::string opens = OpensOf({"--check", "--drop-file", device, "krobe.cfg"}, {});
    ASSERT_NE(opens.find("krobe.cfg"), std::string::npos) << "no trace:\n" << opens;
    EXPECT_EQ(opens.find(quoted), std::string::npos) << "--check opened the drop file\n" << opens;
    opens = OpensOf({"--drop-file", device, "krobe.cfg"}, {});
    EXPECT_EQ(opens.find(quoted), std::string::npos) << "a visit opened the drop file\n" << opens;
    opens = OpensOf({"--check", "--drop-file", drop, "krobe.cfg"},
                    {"TUMBLECREST_COM0=stdio", "TUMBLECREST_CONSOLE=" + device});
    ASSERT_NE(opens.find("DOOR32.SYS"), std::string::npos) << "no trace:\n" << opens;
    EXPECT_EQ(opens.find(quoted), std::string::npos) << "--check opened the console\n" << opens;
  }
  // Nor a lock file that is no file.
  ASSERT_EQ(::mkfifo((dir_ / "comb.dat.lock").c_str(), 0644), 0);
  const std::string opens = OpensOf({"--check", "--drop-file", drop, "krobe.cfg"}, {});
  ASSERT_NE(opens.find("DOOR32.SYS"), std::string::npos) << "no trace:\n" << opens;
  EXPECT_EQ(opens.find("comb.dat.lock"), std::string::npos) << "--check opened the lock\n" << opens;
}

}  // namespace
}  // namespace tc::e2e
