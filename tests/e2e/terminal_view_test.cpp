// The terminal view and its keys on a real pseudo-terminal: the view draws on the slave side in
// this process, libvterm reads the master side back as cells, and key sequences written to the
// master come out of the key source as PC keys.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/terminal/console.h"
#include "platform/system/failure.h"
#include "platform/terminal/keyboard.h"
#include "support/scoped_env.h"

namespace tc {
namespace {

// The terminal view's variables as the environment holds them now (the door reads them once,
// at start-up).
TerminalEnvironment Now() {
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  return {.Term = value("TERM"), .TmpDir = value("TMPDIR"), .TermInfo = value("TERMINFO")};
}

using Clock = std::chrono::steady_clock;
using test::ScopedEnv;
constexpr auto kPatience = std::chrono::seconds(5);

// What the master side of the terminal shows, through libvterm.
class VtScreen {
 public:
  VtScreen() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
          static_cast<VtScreen*>(self)->cursor_visible_ = value->boolean;
        }
        return 1;
      };
      c.bell = [](void* self) {
        ++static_cast<VtScreen*>(self)->bells_;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtScreen() { vterm_free(vt_); }
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(const char* bytes, size_t n) { vterm_input_write(vt_, bytes, n); }
  // Row and column from 1, as the console counts.
  VTermScreenCell At(int row, int col) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  // An erased cell holds no character; it shows as a blank.
  uint32_t Char(int row, int col) const {
    const uint32_t ch = At(row, col).chars[0];
    return ch == 0 ? ' ' : ch;
  }
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += Char(row, c) < 128 ? static_cast<char>(Char(row, c)) : '#';
    return s;
  }
  std::pair<int, int> Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool CursorVisible() const { return cursor_visible_; }
  int Bells() const { return bells_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int bells_ = 0;
};

int Index(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// An 80 x 25 pseudo-terminal with TERM set; the view is made on its slave side.
class TerminalTest : public testing::Test {
 protected:
  explicit TerminalTest(const char* term = "xterm-256color")
      : term_("TERM", term), lines_("LINES", nullptr), columns_("COLUMNS", nullptr) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
  }
  ~TerminalTest() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  // Reads what the view sent until `done` holds; false after a few seconds without it.
  bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kPatience;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      received_ += static_cast<size_t>(n);
      vt_.Feed(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // The sysop types `bytes`.
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next key, waiting for the terminal's bytes with a deadline.
  static std::optional<KeyEvent> NextKey(KeySource& keys) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (auto key = keys.Read()) return key;
      pollfd p{keys.Fd(), POLLIN, 0};
      ::poll(&p, 1, 50);
    }
    return std::nullopt;
  }

  ScopedEnv term_, lines_, columns_;
  int master_ = -1, slave_ = -1;
  VtScreen vt_;
  size_t received_ = 0;  // bytes read from the master so far
};

TEST_F(TerminalTest, DrawsCp437InColoursWithTheCursor) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  console.SetColor(14, 1);
  console.MoveCursor(2, 3);
  console.Write("\xC9\xCD\xBB");  // yellow on blue
  console.SetColor(1, 15);
  console.MoveCursor(24, 1);
  console.Write("\xB0\xAE" "Bar");  // blue on light grey: background 15 shows as 7
  console.SetColor(8, 0);
  console.MoveCursor(5, 80);
  console.Write("\x01");  // dark grey, in the last column
  console.MoveCursor(10, 40, false);
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Cursor() == std::make_pair(10, 40) && !vt_.CursorVisible(); }));

  struct Expect {
    int row, col;
    uint32_t ch;
    int fg, bg;
  };
  const Expect cells[] = {
      {2, 3, 0x2554, 11, 4}, {2, 4, 0x2550, 11, 4}, {2, 5, 0x2557, 11, 4},
      {24, 1, 0x2591, 4, 7}, {24, 2, 0x00AB, 4, 7}, {24, 3, 'B', 4, 7},
      {5, 80, 0x263A, 8, 0},  {1, 1, ' ', 7, 0},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(testing::Message() << "row " << e.row << " col " << e.col);
    const VTermScreenCell cell = vt_.At(e.row, e.col);
    EXPECT_EQ(vt_.Char(e.row, e.col), e.ch);
    EXPECT_EQ(Index(cell.fg), e.fg);
    EXPECT_EQ(Index(cell.bg), e.bg);
    EXPECT_FALSE(cell.attrs.bold);
  }

  console.MoveCursor(11, 1, true);
  console.Write("\x07");
  console.Flush();
  EXPECT_TRUE(WaitFor([&] { return vt_.Cursor() == std::make_pair(11, 1) && vt_.CursorVisible(); }));
  console.Flush();
  EXPECT_TRUE(WaitFor([&] { return vt_.Bells() == 1; }));
}

class TerminalEightColourTest : public TerminalTest {
 protected:
  TerminalEightColourTest() : TerminalTest("xterm") {}
};

TEST_F(TerminalEightColourTest, BrightForegroundsAreBold) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  console.SetColor(14, 0);
  console.Write("Y");
  console.SetColor(6, 0);
  console.Write("b");
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Char(1, 2) == 'b'; }));
  EXPECT_EQ(Index(vt_.At(1, 1).fg), 3);
  EXPECT_TRUE(vt_.At(1, 1).attrs.bold);
  EXPECT_EQ(Index(vt_.At(1, 2).fg), 3);
  EXPECT_FALSE(vt_.At(1, 2).attrs.bold);
}

TEST_F(TerminalTest, OnlyChangedCellsAreSent) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  for (int r = 1; r <= 23; ++r) console.Write(std::string(79, static_cast<char>('A' + r % 26)), true);
  console.Flush();
  // A bell rung after the screen arrives only once every byte of the screen has been read.
  console.Write("");
  ASSERT_TRUE(WaitFor([&] { return vt_.Bells() == 1; }));
  ASSERT_EQ(vt_.Char(23, 79), static_cast<uint32_t>('A' + 23 % 26));
  const size_t before = received_;
  console.MoveCursor(12, 40);
  console.Write("\xDB");
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Char(12, 40) == 0x2588; }));
  EXPECT_LT(received_ - before, 64u);  // the whole screen took thousands
}

// Around a shell the terminal is given back in its own modes, and afterwards drawn again whole.
TEST_F(TerminalTest, SuspendAndResumeRedrawTheScreen) {
  termios original;
  ASSERT_EQ(::tcgetattr(slave_, &original), 0);
  Console console(MakeTerminalView(slave_, slave_, Now()));
  console.MoveCursor(3, 3);
  console.Write("door screen");
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Char(3, 3) == 'd'; }));
  termios mode;
  ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);

  console.MoveCursor(4, 1);
  console.Suspend();
  ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), original.c_lflag & (ICANON | ECHO));
  // The shell starts on the door's screen, below what the door wrote last.
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Cursor() == std::make_pair(4, 1); }));
  EXPECT_EQ(vt_.Char(3, 3), 'd');
  const std::string shell_output = "\x1b[H\x1b[2Jshell was here";
  ASSERT_EQ(::write(slave_, shell_output.data(), shell_output.size()),
            static_cast<ssize_t>(shell_output.size()));
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Char(1, 1) == 's'; }));

  console.Resume();
  console.Flush();
  ASSERT_TRUE(WaitFor([&] { return vt_.Char(3, 3) == 'd' && vt_.Char(1, 1) == ' '; }))
      << vt_.Row(1) << "\n" << vt_.Row(3);
  ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(TerminalTest, TheTerminalAndTheLocaleAreRestored) {
  termios original;
  ASSERT_EQ(::tcgetattr(slave_, &original), 0);
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  {
    Console console(MakeTerminalView(slave_, slave_, Now()));
    console.Write("\xB0");
    console.Flush();
    ASSERT_TRUE(WaitFor([&] { return vt_.Char(1, 1) == 0x2591; }));  // also in the C locale
  }
  termios after;
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  EXPECT_EQ(after.c_iflag, original.c_iflag);
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), locale);
}

// A type terminfo does not know, none at all, or "dumb": the screen is drawn for the built-in
// ANSI description, the function keys still work, and one line says so.
TEST_F(TerminalTest, AnUnusableTerminalTypeGetsTheBuiltInDescription) {
  ScopedEnv terminfo("TERMINFO", nullptr);
  for (const char* term : {"no-such-terminal-type", "dumb", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(term ? term : "unset");
    ScopedEnv type("TERM", term);
    char* said = nullptr;
    size_t said_size = 0;
    FILE* warnings = ::open_memstream(&said, &said_size);
    {
      Console console(MakeTerminalView(slave_, slave_, Now(), warnings));
      EXPECT_EQ(std::getenv("TERMINFO"), nullptr);  // the shell finds terminfo as ever
      const std::unique_ptr<KeySource> keys = MakeTerminalKeys(slave_);
      console.SetColor(14, 1);
      console.MoveCursor(3, 5);
      console.Write("drawn");
      console.Flush();
      ASSERT_TRUE(WaitFor([&] { return vt_.Row(3).substr(4, 5) == "drawn"; }));
      EXPECT_EQ(Index(vt_.At(3, 5).bg), 4);
      for (const char* f10 : {"\x1b[21~", "\x1bOP"}) {
        Type(f10);
        EXPECT_EQ(NextKey(*keys), KeyEvent::Function(f10[1] == 'O' ? 1 : 10)) << f10 + 1;
      }
    }
    std::fclose(warnings);
    const std::string line(said, said_size);
    std::free(said);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_NE(line.find("ANSI terminal (the built-in description)"), std::string::npos) << line;
  }
}

// When the view ends, the terminal's normal screen keeps rows 1 to 23 of the last picture
// below what it held before, without the status bar and without trailing blank rows.
TEST_F(TerminalTest, TheLastScreenStaysOnTheNormalScreen) {
  const char before[] = "$ tumblecrest LOCAL\r\n";
  vt_.Feed(before, sizeof before - 1);
  {
    Console console(MakeTerminalView(slave_, slave_, Now()));
    console.SetColor(12, 0);
    console.MoveCursor(2, 3);
    console.Write("Carrier Dropped");
    console.SetColor(1, 15);
    console.MoveCursor(20, 1);
    console.Write("last row");
    console.MoveCursor(24, 1);
    console.Write("status bar");
    console.Flush();
    ASSERT_TRUE(WaitFor([&] { return vt_.Row(24).substr(0, 10) == "status bar"; }));
  }
  ASSERT_TRUE(WaitFor([&] { return vt_.Row(21).substr(0, 8) == "last row"; }));
  EXPECT_EQ(vt_.Row(1).substr(0, 19), "$ tumblecrest LOCAL");
  EXPECT_EQ(vt_.Row(3).substr(0, 18), "  Carrier Dropped ");
  EXPECT_EQ(Index(vt_.At(3, 3).fg), 9);
  EXPECT_EQ(vt_.Cursor(), std::make_pair(22, 1));
  for (int row : {22, 23, 24, 25}) EXPECT_EQ(vt_.Row(row), std::string(80, ' ')) << row;
}

class TerminalKeysTest : public TerminalTest {
 protected:
  TerminalKeysTest() : TerminalTest("xterm") {}
};

TEST_F(TerminalKeysTest, SequencesBecomePcKeys) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  const std::unique_ptr<KeySource> keys = MakeTerminalKeys(slave_);
  EXPECT_EQ(keys->Fd(), slave_);
  struct Case {
    const char* typed;
    std::optional<KeyEvent> key;
  };
  const auto grey = [](uint8_t scan) { return KeyEvent::Extended(scan, 128); };
  const Case cases[] = {
      {"\x1bOA", grey(72)},      {"\x1bOB", grey(80)},      {"\x1b[A", grey(72)},
      {"\x1b[B", grey(80)},      {"\x1bOD", grey(75)},      {"\x1bOC", grey(77)},
      {"\x1bOH", grey(71)},      {"\x1bOF", grey(79)},      {"\x1b[5~", grey(73)},
      {"\x1b[6~", grey(81)},     {"\x1b[2~", grey(82)},     {"\x1b[3~", grey(83)},
      {"\x1bOP", KeyEvent::Function(1)},  {"\x1b[19~", KeyEvent::Function(8)},
      {"\x1b[21~", KeyEvent::Function(10)},
      {"\x1b" "d", KeyEvent::Extended(32, 8)},   {"\x1b" "D", KeyEvent::Extended(32, 11)},
      {"\x1bq", KeyEvent::Extended(16, 8)},      {"\x1bm", KeyEvent::Extended(50, 8)},
      {"\x1b", KeyEvent::Char(27)},              {"\r", KeyEvent::Char(13)},
      {"\x7f", KeyEvent::Char(8)},               {"\x08", KeyEvent::Char(8)},
      {"\t", KeyEvent::Char(9)},                 {"a", KeyEvent::Char('a')},
      {"\xc3\xa9", KeyEvent::Char(130)},         {"\xe2\x95\x94", KeyEvent::Char(201)},
      {"\xe2\x82\xac" "x", KeyEvent::Char('x')},  // the euro sign has no CP437 code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << testing::PrintToString(std::string(c.typed)));
    Type(c.typed);
    const std::optional<KeyEvent> key = NextKey(*keys);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->extended, c.key->extended);
    EXPECT_EQ(int(key->code), int(c.key->code));
    EXPECT_EQ(int(key->shift), int(c.key->shift));
    EXPECT_EQ(keys->Read(), std::nullopt);  // one key, nothing left over
  }
}

// Backspace and ENTER in each of their forms, whichever code the terminal's description names
// for the Backspace key (xterm and the built-in one DEL, ansi and vt100 BS): DEL and BS both
// erase; CR, a line feed alone (a console in icrnl, WWIV's local console) and a CR LF pair are
// each one ENTER.
class EraseAndEnterKeys : public TerminalTest, public testing::WithParamInterface<const char*> {
 protected:
  EraseAndEnterKeys() : TerminalTest(GetParam()) {}
};

TEST_P(EraseAndEnterKeys, AreTheSameKeysWhateverTheTerminal) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  const std::unique_ptr<KeySource> keys = MakeTerminalKeys(slave_);
  const std::pair<const char*, uint8_t> cases[] = {
      {"\x7f", 8}, {"\x08", 8}, {"\r", 13}, {"x", 'x'}, {"\n", 13}, {"\r\n", 13}, {"\n", 13},
  };
  for (const auto& [typed, code] : cases) {
    SCOPED_TRACE(testing::Message() << "typed " << testing::PrintToString(std::string(typed)));
    Type(typed);
    EXPECT_EQ(NextKey(*keys), KeyEvent::Char(code));
    EXPECT_EQ(keys->Read(), std::nullopt);  // one key, nothing left over
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, EraseAndEnterKeys,
                         testing::Values("xterm", "ansi", "vt100", "dumb"),
                         [](const auto& info) { return std::string(info.param); });

// ESC followed by something other than a letter is ESC, and the rest is a key of its own.
TEST_F(TerminalKeysTest, EscapeBeforeANonLetterIsEscape) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  const std::unique_ptr<KeySource> keys = MakeTerminalKeys(slave_);
  Type("\x1b" "5");
  EXPECT_EQ(NextKey(*keys), KeyEvent::Char(27));
  EXPECT_EQ(NextKey(*keys), KeyEvent::Char('5'));
}

// A terminal that has gone away would be ready for ever; the door must not wait on it.
TEST_F(TerminalKeysTest, AHungUpTerminalIsNoLongerWaitedOn) {
  Console console(MakeTerminalView(slave_, slave_, Now()));
  const std::unique_ptr<KeySource> keys = MakeTerminalKeys(slave_);
  ::close(std::exchange(master_, -1));
  EXPECT_EQ(keys->Read(), std::nullopt);
  EXPECT_EQ(keys->Fd(), -1);
  console.Write("still drawing", true);  // and the view goes on without failing
}

}  // namespace
}  // namespace tc
