// The records of one run of the door: the call, the configuration, the drop file, the game,
// the output and input state, and the platform services the door reaches them through. One
// Visit is made per run and passed by reference to every routine; nothing lives in globals.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/caller_screen/ansi_renderer.h"
#include "door/caller_screen/caller_model.h"
#include "door/key_sequences.h"
#include "door/settings.h"
#include "door/visit_phase.h"
#include "platform/system/clock.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/line/link.h"
#include "platform/shell/shell.h"
#include "platform/system/stop_signals.h"
#include "platform/system/waiter.h"

namespace tc {

// The platform as the door sees it; tests hand in fakes.
struct Platform {
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  Waiter& waiter;
  LinkProvider& links;
  Shell& shell;
  StopSignals& stop;
};

// The command tail of the sysop's test visit at the console, and the configuration file every
// visit reads first.
constexpr const char* kLocalTail = "LOCAL";
constexpr const char* kMainConfigFile = "krobe.cfg";

// Where the caller is, as the drop file and the host's conventions say.
enum class CallerPlace {
  kConsole,    // a local visit: the caller is at the sysop's console
  kPort,       // a port (COM1 to COM4) through the port map
  kHandle,     // a DOOR32.SYS handle (or COM1 with standard input and output as its default)
  kStandardIo, // a visit marked local whose caller is on standard input and output
};

struct CallState {
  std::string ProgramTitle = "The Tumblecrest";
  std::string ProgramVersion = "3.00";
  std::string CommandTail;
  // The configuration file named on the command line, as typed (empty: CommandTail), since
  // Linux file names have case.
  std::string ConfigFileName;
  // The drop file named on the command line (--drop-file), read in place of configuration line
  // 4's; empty for none.
  std::string DropFileArgument;
  int IsLocal = 0;
  std::string CallerName;
  // What the drop file says, read before the console and the line are chosen
  // (frame/host_format.h). CallRead: it has been read; StartFailure: why it could not be (0:
  // it could), with the failure's detail and the lines to show on the console before the report.
  bool CallRead = false;
  int StartFailure = 0;
  std::string StartFailureDetail;
  std::vector<std::string> StartNotes;
  // How far the reading came: both configuration files read; the drop file read, with the
  // number of lines it has.
  bool ConfigRead = false;
  bool DropFileRead = false;
  size_t DropFileLineCount = 0;
  // The drop file's format, as the table of formats names it ("DOOR32.SYS"); empty: none.
  std::string Format;
  // Where the drop file's name and configuration line 6 disagree on the format: what each says.
  std::string FormatDisagreement;
  std::string HostName;  // DOOR32.SYS line 4: the host's name and version
  CallerPlace Place = CallerPlace::kConsole;
  std::string StandardIoLine = "stdio";  // for kStandardIo: "stdio" or "telnet"
  bool RawSocket = false;  // a socket handle carries 8-bit data: the host has decoded telnet
  float MinutesGranted = 0;  // as the drop file gives them, in minutes
  std::string LinkLabel;
  float CallDeadline = 0;  // seconds of the day (SecondsOfDay)
  std::string TimeLeftText = "15";
  VisitPhase Phase = VisitPhase::kRunning;
  // The fatal report's cause in one line ("error 53: file not found: krobe.cfg: ..."), written
  // on standard error once the terminal is given back; empty while no failure was reported.
  std::string FailureText;
  std::string FormFeed;
  std::string LocalErase, RemoteErase;
  // The link.
  std::string PortName;  // as the drop file gives it (DOOR.SYS "COM4" as "COM4:")
  std::string OpenPort;  // the port as the open text begins ("COM2:")
  // DOOR32.SYS: the comm or socket handle of line 2 (-1: none), and whether line 1 says serial.
  long LineHandle = -1;
  bool SerialHandle = false;
  int ModemControlPort = -1;  // -1: not known
  int ModemStatusPort = -1;
  // The rate shown and given to the port (empty: none), and the framing of the open text
  // (",N,8,1,CS,DS,CD"), from the drop file.
  std::string RateText;
  std::string LineParams;
  bool LinkOpen = false;
};

// The eight lines of the configuration file.
struct DoorConfig {
  std::string BbsName, SysopFirstName, SysopLastName, DropFilePath, LockedRate, HostVersion,
      AnsiBulletinPath, MonoBulletinPath;
};

// Lines 1 to 80 of the drop file; entry 0 is unused.
using DropFileLines = std::array<std::string, 81>;

// The eleven items of the game state file.
struct GameState {
  float Digit1 = 0, Digit2 = 0, Digit3 = 0;
  std::string Prize, WonFlag, WinnerName, WinDate, LastPlayer;
  float HighNumber = 0;
  std::string ResetDate;
  float TriesLeft = 0;
  bool operator==(const GameState&) const = default;
};

// The line an output routine is writing: a hot key served before it is written may write it
// itself or drop it, the clock's messages write it once more after it, and a chat writes it
// again when it closes.
struct CurrentLine {
  std::string Prefix;  // bytes for the caller only, sent first
  std::string Text;
  bool Open = false;  // the line is left open rather than ended
};

// A text written in a door colour.
struct ColoredText {
  int Color = 0;
  std::string Text;
};

struct OutputState {
  CurrentLine Line;
  // What PutColor has written since the line last ended or the cursor last moved: the prompt
  // being answered, which a time warning during the wait shows again.
  std::vector<ColoredText> Prompt;
  std::array<std::string, 16> ColorTable;  // entries 1 to 15
};

struct InputState {
  std::string InputLine;
  std::string TypeAhead;
  std::string KeyChar;
  float InputDeadline = 0;
  KeySequenceFilter CallerKeys;  // the caller's cursor and function keys, dropped whole
};

// The caller's side of the link between two writes, and what the door's waits have found
// (door/event_wait.h).
struct LinkState {
  // The caller's terminal as the door's bytes leave it, and what was last sent of it: every
  // byte for the caller goes into `Screen`; the difference leaves at each flush.
  CallerModel Screen;
  CallerTerminal Caller;
  // Sees every byte for the caller as the door writes it into the model (the tests' window on
  // what the door draws; unset in the door).
  std::function<void(const std::string&)> Drawn;
  uint8_t Status = 0;         // the modem status register as last read
  bool StatusStale = true;   // read it again at the next look
  bool StatusAnnounced = false;  // its changes are announced (or it is read on a period)
  bool LineDue = true;       // the line may have bytes: look at it
};

struct ClockState {
  float LastWarned = 0;
  // The first clock reading of the run: the wall clock's seconds of the day and the monotonic
  // clock at that moment.
  long StartSeconds = 0;
  long StartMonoMs = -1;
  // When a notice on the status bar's reminder row gives the row back (SecondsOfDay); -1: none.
  float NoticeUntil = -1;
};

// The state of one turn and of the tries accounting.
struct TurnState {
  float Guess1 = 0, Guess2 = 0, Guess3 = 0;
  std::string TriesText;
};

// What a visit knows before its platform exists: the call, the configuration and the drop file.
struct CallRecords {
  CallState call;
  DoorConfig config;
  DropFileLines drop;
  Settings settings;  // the environment, read once at start-up (ReadSettings)
};

struct Visit : CallRecords {
  explicit Visit(Platform& p) : io(p) {}

  Platform& io;
  GameState game;
  OutputState out;
  InputState in;
  ClockState clock;
  TurnState turn;
  LinkState link;

  std::unique_ptr<Line> line;  // the open link, or null
  ModemPorts* ports = nullptr;  // the link's modem registers once the link is set up
};

// Thrown by LeaveDoor once everything is closed: the visit is over and the program ends with
// `status` (0, 1 after the fatal error handler, 128 + the number of a stop signal). Caught only at
// the top of the run.
struct VisitEnded {
  int status;
};

}  // namespace tc
