// Hosts that write DOOR32.SYS, set up as the README says: one krobe.cfg for every node (its line
// 4 names no file that is there), the README's start script in the door directory, and the host
// giving the script the node's drop file. A winning visit over the caller's socket, inherited at
// a descriptor above 2 and driven by the system's telnet client; a visit on the caller's own
// terminal (handle -1) with the keys a modern terminal sends; a caller flooding a chat while the
// sysop ends it; bad DOOR32.SYS files; the README's other recipes; and the options that touch
// no file.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/support/game_screens.h"
#include "e2e/support/hosts_door32.h"
#include "e2e/support/hosts_pty.h"
#include "e2e/support/hosts_socat.h"
#include "e2e/support/hosts_sysop.h"
#include "e2e/support/hosts_telnet_wire.h"
#include "e2e/support/hosts_visit.h"

namespace tc::e2e {
namespace {

constexpr const char* kScreenClear = "\f\x1b[2J";

TEST_F(Door32Host, WinningVisitOverTheInheritedSocketThroughTheTelnetClient) {
  std::string client = FindProgram("telnet");
  if (client.empty()) GTEST_SKIP() << "no telnet client (Debian package telnet)";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "5", drop_.caller)));
  Listener listener;
  PtyOptions options;
  options.program = client;
  options.args = {"127.0.0.1", std::to_string(listener.port())};
  options.env = CallerEnv();
  PtyProgram telnet(options);
  Watch(telnet.terminal());
  Watch(telnet.child());
  Show("telnet client's terminal", telnet.screen());
  const int socket = listener.Accept(session_);
  ASSERT_GE(socket, 0) << "the telnet client never connected\n" << Dump();
  Child& door = StartWithHandle(socket, 5);
  listener.CloseAccepted();  // the door holds the only copy
  const Screen& s = telnet.screen();

  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  telnet.Type("c");
  ASSERT_TRUE(Until([&] { return EchoAfter(telnet.terminal().got(), kIntroPrompt) == "c"; },
                    "the echo of the answer"));
  telnet.Type("\r");
  ASSERT_NO_FATAL_FAILURE(WinsFromTheTitle(s, [&](std::string_view keys) { telnet.Type(keys); }));
  EXPECT_TRUE(Exits(door, 0));
  WinRecorded();
  EXPECT_EQ(s.Bells(), 23);
}

// How many times `part` is in `text`.
size_t Count(const std::string& text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Handle -1: the caller's line is the terminal the host runs the door on. The caller's
// terminal sends DEL for Backspace and escape sequences for its arrow keys.
TEST_F(Door32Host, VisitOnTheCallersTerminalWithTheKeysAModernTerminalSends) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "-1", drop_.caller)));
  PtyProgram& door = StartOnTerminal();
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(SeesIntro(s));
  door.Type("c\r");
  ASSERT_TRUE(At(s, 22, 30, kPause));
  EXPECT_TRUE(TitleScreen(s));
  door.Type("\r");
  ASSERT_TRUE(AtGamePrompt(s));
  EXPECT_TRUE(GameScreen(s, comb_, " 10"));

  // Arrow keys, normal and application mode, at the selection prompt and at a number prompt
  // leave nothing; DEL corrects 35 to 34.
  door.Type("\x1b[Ap\x1bOB\r");
  ASSERT_TRUE(Prompting(s, "Enter digit #1---->"));
  door.Type("1\x1b[D2\r");
  ASSERT_TRUE(Prompting(s, "Enter digit #2---->"));
  door.Type("35");
  ASSERT_TRUE(Prompting(s, "Enter digit #2---->35"));
  door.Type("\x7f");
  ASSERT_TRUE(Prompting(s, "Enter digit #2---->3"));
  door.Type("4\r");
  ASSERT_TRUE(Prompting(s, "Enter digit #3---->"));
  door.Type("\x1b[1;5C56\x1b[21~\r");
  ASSERT_TRUE(At(s, 14, 20, kPause));
  EXPECT_TRUE(s.Shows("You won the PRIZE!"));
  door.Type("\r");
  ASSERT_TRUE(At(s, 20, 1, kPause));
  door.Type("\r");
  ASSERT_TRUE(Until([&] { return s.Shows(GoodbyeText()); }, "the goodbye line"));
  EXPECT_TRUE(Exits(door.child(), 0));
  WinRecorded();

  const std::string& got = door.terminal().got();
  // The erase went out as a move back and a blank; no key sequence was echoed.
  EXPECT_NE(got.find("35\b \b"), std::string::npos);
  for (const char* echo : {"[A", "OB", "[1;5C", "[21~"})
    EXPECT_EQ(got.find(echo), std::string::npos) << echo;
  // Every form feed that cleared the screen came with the ANSI clear right after it.
  EXPECT_GE(Count(got, kScreenClear), 1u);
  EXPECT_EQ(Count(got, "\f"), Count(got, kScreenClear));
}

TEST_F(Door32Host, SysopEndsAChatWithF8WhileTheCallerFloodsIt) {
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(Door32("2", "-1", drop_.caller)));
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  PtyProgram& door = StartOnTerminal({"TUMBLECREST_CONSOLE=" + sysop.name()});
  const Screen& s = door.screen();
  ASSERT_NO_FATAL_FAILURE(
      ReachesTheGame(s, [&](std::string_view keys) { door.Type(keys); }, "c\r"));
  ASSERT_TRUE(AtGamePrompt(sysop.screen()));

  sysop.Keys(keys::F(7));
  const std::string& got = door.terminal().got();
  ASSERT_TRUE(Until([&] { return got.find("Sysop CHAT active...") != std::string::npos; },
                    "the chat on the caller's screen"));
  // The caller keeps the line full from here on; once it is full, the sysop presses F8.
  ::fcntl(door.terminal().fd(), F_SETFL, O_NONBLOCK);
  const std::string chunk = "flooding the chat ";
  size_t sent = 0;
  bool pressed = false;
  auto flood = [&] {
    bool full = false;
    for (int i = 0; i < 64 && !full; ++i) {
      ssize_t n = ::write(door.terminal().fd(), chunk.data(), chunk.size());
      full = n <= 0;
      if (n > 0) sent += static_cast<size_t>(n);
    }
    if (!pressed && full) {
      sysop.Keys(keys::F(8));
      pressed = true;
    }
  };
  EXPECT_TRUE(Until(
      [&] {
        flood();
        // The flood, echoed at the pause after the chat, may scroll the chat's last line off
        // the caller's screen before it is drawn; but the chat wraps its lines at column 72,
        // the pause's echo runs on to column 80.
        bool past_72 = false;
        for (int row = 1; row <= s.rows(); ++row) past_72 = past_72 || s.At(row, 80).code != ' ';
        return pressed && (past_72 || got.find("Sysop CHAT Deactivated.") != std::string::npos);
      },
      "the end of the chat during the flood"));
  EXPECT_TRUE(pressed);
  EXPECT_GT(sent, 4096u);

  door.HangUp();
  EXPECT_TRUE(Exits(door.child(), 0));
  EndedWithoutAWin();
}

// A DOOR32.SYS the door cannot use ends the visit in the error report, before anything of the
// game is read or written, and the door ends.
// What the host leaves at descriptor 5, which the usual file names as the handle.
enum class At5 { kNull, kRegularFile, kListeningSocket, kUnconnectedSocket };

struct BadDoor32 {
  const char* name;
  const char* file;  // empty: the usual file, with `comm` and `handle`
  const char* comm;
  At5 at_5;
  const char* first_line;
  const char* error;
};

// The descriptor for `at_5`, close-on-exec (the host hands on its copy at 5).
int OpenAt5(At5 at_5, const std::filesystem::path& regular_file) {
  switch (at_5) {
    case At5::kNull:
      return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    case At5::kRegularFile:
      return ::open(regular_file.c_str(), O_RDONLY | O_CLOEXEC);
    case At5::kListeningSocket: {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
          ::listen(fd, 1) != 0)
        return -1;
      return fd;
    }
    case At5::kUnconnectedSocket:
      return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  }
  return -1;
}

class BadDoor32Host : public Door32Host, public ::testing::WithParamInterface<BadDoor32> {};

TEST_P(BadDoor32Host, EndsInTheErrorReport) {
  const BadDoor32& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(*c.file ? c.file : Door32(c.comm, "5", "Joe")));
  const std::set<std::string> before = Names();
  SysopTerminal sysop;
  Watch(sysop.terminal());
  Show("sysop's terminal", sysop.screen());
  int line = OpenAt5(c.at_5, dir_ / "comb.dat");
  ASSERT_GE(line, 0);
  Child& door = StartWithHandle(line, 5, {"TUMBLECREST_CONSOLE=" + sysop.name()});
  ::close(line);
  // The rows one after the other, so that a line the screen wrapped is found too.
  auto shown = [&] {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += sysop.screen().Row(r);
    return rows.find(c.first_line) != std::string::npos;
  };
  EXPECT_TRUE(Until(shown, c.first_line));
  EXPECT_TRUE(Exits(door, 1));
  EXPECT_NE(File("krobe.err").find(c.error), std::string::npos) << File("krobe.err");
  std::set<std::string> after = Names();
  after.erase("krobe.err");
  EXPECT_EQ(after, before);
  EXPECT_EQ(File("comb.dat"), comb_.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDoor32Host,
    ::testing::Values(BadDoor32{"TooShort", "2\n5\n38400\nNode BBS 1.2\n17\n", "", At5::kNull,
                                "DOOR32.SYS has 5 lines: a DOOR32.SYS has 11.", "ERROR 62"},
                      BadDoor32{"CommType7", "", "7", At5::kNull,
                                "DOOR32.SYS comm type must be 0, 1 or 2", "ERROR 93"},
                      BadDoor32{"HandleARegularFile", "", "2", At5::kRegularFile,
                                "DOOR32.SYS handle is neither a socket nor a terminal",
                                "ERROR 94"},
                      BadDoor32{"HandleAListeningSocket", "", "2", At5::kListeningSocket,
                                "DOOR32.SYS handle is neither a socket nor a terminal "
                                "connected to a caller",
                                "ERROR 94"},
                      BadDoor32{"HandleAnUnconnectedSocket", "", "2", At5::kUnconnectedSocket,
                                "DOOR32.SYS handle is neither a socket nor a terminal "
                                "connected to a caller",
                                "ERROR 94"},
                      BadDoor32{"HandleWithATab",
                                "2\n5\t\n38400\nNode BBS 1.2\n17\nJo Real\nJo\n100\n45\n1\n7\n",
                                "", At5::kNull, "DOOR32.SYS handle must be a whole number",
                                "ERROR 97"},
                      BadDoor32{"NoNameNorAlias",
                                "2\n5\n38400\nNode BBS 1.2\n17\n  \n\n100\n45\n1\n7\n", "",
                                At5::kNull, "no caller name in the drop file", "ERROR 98"}),
    [](const auto& info) { return std::string(info.param.name); });

// The README's other recipes, through the same start script with the port map's line added as
// the README says: DOOR.SYS on the caller's terminal, and DOOR.SYS or DOOR32.SYS with the
// caller's telnet socket on standard input and output. The caller quits at the intro.
struct Recipe {
  const char* name;
  const char* host_version;
  const char* port_map;
};

class RecipeHost : public Door32Host, public ::testing::WithParamInterface<Recipe> {};

TEST_P(RecipeHost, CallerQuitsAtTheIntro) {
  const Recipe& r = GetParam();
  const bool socket = std::string(r.port_map) == "telnet";
  const std::string socat = FindProgram("socat");
  if (socket && socat.empty()) GTEST_SKIP() << "socat is not installed (Debian package socat)";
  ASSERT_NO_FATAL_FAILURE(WriteDoor32(
      std::string(r.host_version) == "32" ? Door32("2", "-1", drop_.caller) : drop_.Text(),
      r.host_version));
  std::string script = *dir_.Read("tumblecrest.sh");
  const size_t exec = script.find("\nexec ");
  ASSERT_NE(exec, std::string::npos);
  script.insert(exec + 1, std::string("export TUMBLECREST_COM1=") + r.port_map + "\n");
  dir_.Write("tumblecrest.sh", script);

  std::unique_ptr<SocatDoor> host;
  std::unique_ptr<WireClient> wire;
  const Screen* s = nullptr;
  Child* door = nullptr;
  std::function<void(std::string_view)> type;
  if (socket) {
    host = std::make_unique<SocatDoor>(socat, dir_ / "node7",
                                       dir_ / "tumblecrest.sh" + " " + dir_ / ("node7/" + drop_name_), Env());
    Watch(host->log());
    Watch(host->child());
    ShowLog("socat and the door's standard error", host->log());
    wire = std::make_unique<WireClient>(host->port());
    Watch(wire->socket());
    Show("caller's screen (wire data)", wire->screen());
    s = &wire->screen();
    door = &host->child();
    type = [&](std::string_view keys) { wire->Type(keys); };
  } else {
    PtyProgram& pty = StartOnTerminal();
    s = &pty.screen();
    door = &pty.child();
    type = [&](std::string_view keys) { pty.Type(keys); };
  }
  ASSERT_TRUE(Prompting(*s, kIntroPrompt));
  type("q\r\r");
  EXPECT_TRUE(Until([&] { return s->Shows(GoodbyeText()); }, "the goodbye line"));
  EXPECT_TRUE(Exits(*door, 0));
  EXPECT_FALSE(dir_.Exists("krobe.err")) << File("krobe.err");
}

INSTANTIATE_TEST_SUITE_P(Readme, RecipeHost,
                         ::testing::Values(Recipe{"DoorSysOnTheCallersTerminal", "3", "stdio"},
                                           Recipe{"DoorSysTelnetOnStandardIo", "3", "telnet"},
                                           Recipe{"Door32SysTelnetOnStandardIo", "32", "telnet"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --help and --version answer on standard output and touch no file, the error file included.
TEST(Door32Options, HelpAndVersionTouchNoFile) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    DoorDir dir;
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(out[1], 1);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(TC_BINARY, TC_BINARY, option, "NODE1.CFG", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    Channel output(out[0], nullptr);
    Child child(pid);
    Session session;
    session.Watch(output);
    session.Watch(child);
    ASSERT_TRUE(session.WaitFor([&] { return child.Reap() && !output.live(); }));
    EXPECT_EQ(child.ExitStatus(), 0);
    EXPECT_NE(output.got().find(std::string(option) == "--help" ? "Usage: tumblecrest"
                                                                : "The Tumblecrest 3.00"),
              std::string::npos)
        << output.got();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
}  // namespace tc::e2e
