// The door's benchmark on this machine's own pseudo-terminals and loopback, for each way a
// caller reaches it (LOCAL, a serial line with a port file, stdio, telnet): idle CPU and
// wake-ups at a prompt, the system calls and writes of one game screen, keystroke echo latency,
// the time from the start to the first byte, and the private memory of a visit, as one table;
// then, on the port-file line, the cost of waiting for clear-to-send and how soon a carrier
// dropped during that wait ends the visit.
// Where a figure is cheap to take again it is the median of several runs, so that a machine
// busy with other work moves it little. scripts/bench.sh builds and runs it.
//
// Besides: exec to the first byte beside a minimal C program, the game screen's bytes, and the
// scale row: --nodes N nodes (50) in one door directory entering the game at the same moment
// (--scale-only measures that alone).
//
//   bench_door [--seconds N] [--keys N] [--starts N] [--screens N] [--nodes N] [--scale-only]
//              [--visit-only] [--before DOOR] [--minimal PATH] [--strace PATH] DOOR
//
// Last, the bytes of each screen of a scripted visit (--visit-only: that alone), beside those
// of another build with --before DOOR.
#include <sys/resource.h>
#include <sys/utsname.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/door_run.h"
#include "bench/syscall_trace.h"
#include "bench/visit_bytes.h"

namespace tc::bench {
namespace {

constexpr const char* kIntroPrompt = "Selection----->";
constexpr const char* kPauseWords = "to continue...";
constexpr const char* kGamePrompt = "Selection-->";
// Keys typed on a line before it is erased again, so that the echo never wraps.
constexpr int kKeysPerLine = 50;
// The serial line's modem status register: clear-to-send down, then the carrier too.
constexpr uint8_t kCts = 0x10, kDsr = 0x20, kDcd = 0x80;
// How long the door waits with clear-to-send down under watch, and how long it is given to
// end once the carrier drops there.
constexpr int kStuckSeconds = 5;
constexpr Ms kHangUpLimit{3000};

struct Options {
  std::string door;
  std::string minimal;  // the minimal C program of the start-up row
  std::string strace = "strace";
  int seconds = 10;
  int keys = 200;
  int starts = 21;
  int screens = 5;
  int nodes = 50;
  bool scale_only = false;
  bool visit_only = false;
  std::string before;  // another build, whose scripted visit is measured beside
};

// N nodes of one door directory entering the game at the same moment.
struct Scale {
  int nodes = 0, entered = 0, busy = 0;  // busy: visits refused with error 90
  double median_ms = 0, slowest_ms = 0;
  bool game_file_whole = false;
  long log_lines = 0;
};

// A caller's key on the port-file line while clear-to-send is down, so that its echo waits.
struct StuckLine {
  std::optional<double> cpu_ms, wakeups_per_s;
  bool measured = false;
  std::optional<double> ended_ms;  // from the carrier's drop to the door's end; none: not ended
};

struct Row {
  std::optional<double> idle_cpu_ms, wakeups_per_s;
  std::optional<ScreenCost> screen;
  std::optional<double> echo_p50, echo_p99, first_byte_ms;
  std::optional<long> private_kib, anon_kib;
  std::optional<double> minimal_first_byte_ms;
  std::optional<long> title_bytes, redraw_bytes, repeated_colours;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
long Median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
// The nearest-rank percentile `p` (0 to 100).
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

// The CPU time the process has used, all its threads, in milliseconds.
double CpuMs(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &ts) != 0)
    throw std::runtime_error("cannot read the door's CPU clock");
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A "Name:   value" field of a /proc file, as a number.
long ProcField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::stol(line.substr(name.size() + 1));
  throw std::runtime_error("no " + name + " in " + path);
}

// The times the process's threads have gone to sleep of their own accord.
long VoluntarySwitches(pid_t pid) {
  long sum = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks))
    sum += ProcField(task.path().string() + "/status", "voluntary_ctxt_switches");
  return sum;
}

// The pages only the door maps, and its anonymous memory (heap, stack, data written): the
// private pages count the program's own file pages too, which are page cache (still dirty on
// the first run after a build); the anonymous ones are the visit's memory alone.
struct PrivateMemory {
  long kib, anon_kib;
};
PrivateMemory PrivateKib(pid_t pid) {
  std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
  return {ProcField(rollup, "Private_Clean") + ProcField(rollup, "Private_Dirty"),
          ProcField(rollup, "Anonymous")};
}

// Colour sequences (ESC [ ... m) that set the colour the one before them set, with no other
// escape between.
long RepeatedColours(const std::string& bytes) {
  long repeated = 0;
  std::string in_force;
  for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      in_force.clear();
      continue;
    }
    size_t end = at + 2;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
    if (end >= bytes.size()) break;
    if (bytes[end] != 'm') continue;
    const std::string sequence = bytes.substr(at, end - at + 1);
    if (sequence == in_force) ++repeated;
    in_force = sequence;
  }
  return repeated;
}

// Runs `measure`; a failure is told and leaves the figure out.
template <typename F>
void Try(Mode mode, const char* what, F measure) {
  try {
    measure();
  } catch (const std::exception& e) {
    std::cerr << ModeName(mode) << ", " << what << ": " << e.what() << "\n";
  }
}

// The door and the minimal C program started in turns, so that both meet the same machine.
void MeasureStarts(const Options& o, Mode mode, Row& row) {
  std::vector<double> door, minimal;
  const bool beside = !o.minimal.empty() && (mode == Mode::kStdio || mode == Mode::kTelnet);
  for (int i = 0; i < o.starts; ++i) {
    {
      DoorRun run(o.door, mode);
      run.WaitFirstByte();
      door.push_back(run.FirstByteMs());
    }
    if (beside) {
      DoorRun run(o.minimal, mode);
      run.WaitFirstByte();
      minimal.push_back(run.FirstByteMs());
    }
  }
  row.first_byte_ms = Median(door);
  if (beside) row.minimal_first_byte_ms = Median(minimal);
}

// The scale row: every node brought to the title's pause, then ENTER on all of them at once;
// each node's time from its ENTER to its game screen.
Scale MeasureScale(const Options& o) {
  e2e::DoorDir dir;
  dir.Write("krobe.cfg", e2e::KrobeCfg{}.Text());
  dir.Write("comb.dat", e2e::CombDat{}.Text());
  dir.Write("krobe.log", "");
  std::vector<std::unique_ptr<DoorRun>> runs;
  for (int n = 1; n <= o.nodes; ++n) {
    runs.push_back(std::make_unique<DoorRun>(o.door, Mode::kStdio, dir.path(), n));
  }
  for (auto& run : runs) {
    run->WaitFor(kIntroPrompt);
    run->Type("\r");
  }
  for (auto& run : runs) run->WaitFor(kPauseWords);
  std::vector<DoorRun*> all;
  std::vector<size_t> from;
  std::vector<Clock::time_point> entered(runs.size());
  for (auto& run : runs) {
    all.push_back(run.get());
    from.push_back(run->text().size());
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    entered[i] = Clock::now();
    runs[i]->Type("\r");
  }
  Scale scale;
  scale.nodes = o.nodes;
  std::vector<double> times(runs.size(), -1);
  const auto end = Clock::now() + std::chrono::seconds(30);
  size_t done = 0;
  while (done < runs.size() && Clock::now() < end) {
    DoorRun::Pump(all, 100);
    for (size_t i = 0; i < runs.size(); ++i) {
      if (times[i] >= 0) continue;
      const std::string& text = runs[i]->text();
      if (text.find(kGamePrompt, from[i]) != std::string::npos) {
        times[i] = MsBetween(entered[i], runs[i]->last_read());
        ++done;
      } else if (text.find("Error", from[i]) != std::string::npos ||
                 text.find("Pgm failure", from[i]) != std::string::npos) {
        times[i] = -2;
        ++done;
      }
    }
  }
  std::vector<double> ok;
  for (double t : times) {
    if (t >= 0) ok.push_back(t);
    if (t == -2) ++scale.busy;
  }
  scale.entered = static_cast<int>(ok.size());
  if (!ok.empty()) {
    scale.median_ms = Median(ok);
    scale.slowest_ms = *std::max_element(ok.begin(), ok.end());
  }
  runs.clear();
  try {
    const std::string comb = dir.Read("comb.dat").value_or("");
    scale.game_file_whole = std::count(comb.begin(), comb.end(), '\n') == 11 &&
                            comb.find("\"Node ") != std::string::npos;
  } catch (...) {
  }
  const std::string log = dir.Read("krobe.log").value_or("");
  for (size_t at = log.find(" tried the krobe on "); at != std::string::npos;
       at = log.find(" tried the krobe on ", at + 1))
    ++scale.log_lines;
  return scale;
}

// All four doors wait at the first prompt through the same window, which is spent once.
void MeasureIdle(const Options& o, std::map<Mode, Row>& rows) {
  std::vector<std::unique_ptr<DoorRun>> runs;
  std::vector<DoorRun*> all;
  for (Mode mode : kModes) {
    Try(mode, "idle", [&] {
      auto run = std::make_unique<DoorRun>(o.door, mode);
      run->WaitFor(kIntroPrompt);
      run->Settle(Ms(300));
      runs.push_back(std::move(run));
    });
  }
  for (auto& run : runs) all.push_back(run.get());
  std::vector<double> cpu;
  std::vector<long> switches;
  for (DoorRun* run : all) {
    cpu.push_back(CpuMs(run->pid()));
    switches.push_back(VoluntarySwitches(run->pid()));
  }
  auto end = Clock::now() + std::chrono::seconds(o.seconds);
  for (auto left = end - Clock::now(); left.count() > 0; left = end - Clock::now())
    DoorRun::Pump(all, static_cast<int>(std::chrono::ceil<Ms>(left).count()));
  for (size_t i = 0; i < all.size(); ++i) {
    Row& row = rows[all[i]->mode()];
    row.idle_cpu_ms = CpuMs(all[i]->pid()) - cpu[i];
    row.wakeups_per_s =
        static_cast<double>(VoluntarySwitches(all[i]->pid()) - switches[i]) / o.seconds;
  }
}

// From writing a key at the caller's end to reading its echo there, each key typed with the
// door at rest; the line is erased every kKeysPerLine keys, unmeasured.
void MeasureEcho(const Options& o, Mode mode, Row& row) {
  DoorRun run(o.door, mode);
  run.WaitFor(kIntroPrompt);
  run.Settle(Ms(200));
  std::vector<double> latencies;
  for (int i = 0; i < o.keys; ++i) {
    while (DoorRun::Pump({&run}, 0)) {
    }
    const std::string key(1, static_cast<char>('a' + i % 26));
    const size_t from = run.text().size();
    const auto typed = Clock::now();
    run.Type(key);
    run.WaitFor(key, from);
    latencies.push_back(MsBetween(typed, run.last_read()));
    if ((i + 1) % kKeysPerLine == 0) {
      run.Type(std::string(kKeysPerLine, '\b'));
      run.Settle(Ms(100));
    }
  }
  row.echo_p50 = Percentile(latencies, 50);
  row.echo_p99 = Percentile(latencies, 99);
}

// The game screen drawn from the title's pause under strace, and the visit's private memory
// with the screen drawn; medians of several visits.
void MeasureScreens(const Options& o, Mode mode, Row& row) {
  std::vector<long> syscalls, caller_writes, writes, memory, anon, title_bytes, redraw_bytes;
  long repeated = 0;
  for (int i = 0; i < o.screens; ++i) {
    DoorRun run(o.door, mode);
    run.WaitFor(kIntroPrompt);
    run.Type("\r");
    run.WaitFor(kPauseWords);
    run.Settle(Ms(200));
    const std::set<int> fds = run.CallerFds();
    Strace trace(o.strace, run.pid(), run.dir() / "strace.log");
    const size_t from = run.text().size(), raw_from = run.raw().size();
    run.Type("\r");
    run.WaitFor(kGamePrompt, from);
    run.Settle(Ms(300));
    PrivateMemory private_memory = PrivateKib(run.pid());
    memory.push_back(private_memory.kib);
    anon.push_back(private_memory.anon_kib);
    ScreenCost cost = CountScreen(trace.Detach(), fds);
    syscalls.push_back(cost.syscalls);
    caller_writes.push_back(cost.caller_writes);
    writes.push_back(cost.writes);
    // The game screen's bytes after the title, and again on a redraw.
    title_bytes.push_back(static_cast<long>(run.raw().size() - raw_from));
    repeated += RepeatedColours(run.raw().substr(raw_from));
    // (The LOCAL console draws only what changed, which a redraw is not.)
    if (mode == Mode::kLocal) continue;
    const size_t redraw_from = run.raw().size(), redraw_text = run.text().size();
    run.Type("r\r");
    run.WaitFor(kGamePrompt, redraw_text);
    run.Settle(Ms(200));
    redraw_bytes.push_back(static_cast<long>(run.raw().size() - redraw_from));
    repeated += RepeatedColours(run.raw().substr(redraw_from));
  }
  row.screen = ScreenCost{Median(syscalls), Median(caller_writes), Median(writes)};
  row.private_kib = Median(memory);
  row.anon_kib = Median(anon);
  if (mode == Mode::kLocal) return;
  row.title_bytes = Median(title_bytes);
  row.redraw_bytes = Median(redraw_bytes);
  row.repeated_colours = repeated;
}

// The wait for clear-to-send: its cost over kStuckSeconds, then the carrier dropped.
void MeasureStuckLine(const Options& o, StuckLine& stuck) {
  DoorRun run(o.door, Mode::kPortFile);
  run.WaitFor(kIntroPrompt);
  run.Settle(Ms(300));
  run.SetModemStatus(kDcd | kDsr);
  run.Type("x");
  run.Settle(Ms(300));
  const double cpu = CpuMs(run.pid());
  const long switches = VoluntarySwitches(run.pid());
  auto end = Clock::now() + std::chrono::seconds(kStuckSeconds);
  for (auto left = end - Clock::now(); left.count() > 0; left = end - Clock::now())
    DoorRun::Pump({&run}, static_cast<int>(std::chrono::ceil<Ms>(left).count()));
  stuck.cpu_ms = CpuMs(run.pid()) - cpu;
  stuck.wakeups_per_s =
      static_cast<double>(VoluntarySwitches(run.pid()) - switches) / kStuckSeconds;
  run.SetModemStatus(kDsr);
  stuck.measured = true;
  stuck.ended_ms = run.WaitExit(kHangUpLimit);
}

std::string Cell(const std::optional<double>& v, int width, int decimals) {
  char buf[64];
  if (v) {
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, *v);
  } else {
    std::snprintf(buf, sizeof buf, "%*s", width, "-");
  }
  return buf;
}
std::string Cell(const std::optional<long>& v, int width) {
  return Cell(v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt, width, 0);
}

void PrintScale(const Scale& scale) {
  std::printf(
      "\n%d stdio nodes in one door directory entering the game at once: %d reached the game "
      "screen, %d refused with error 90; from ENTER to the game screen median %.1f ms, slowest "
      "%.1f ms; comb.dat %s; krobe.log %ld new lines\n",
      scale.nodes, scale.entered, scale.busy, scale.median_ms, scale.slowest_ms,
      scale.game_file_whole ? "whole" : "NOT WHOLE", scale.log_lines);
}

void PrintTable(const Options& o, const std::map<Mode, Row>& rows, const StuckLine& stuck) {
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::printf("door %s\n", o.door.c_str());
  std::printf(
      "idle window %d s; medians of %d starts and %d screens; %d keys; load average %.2f %.2f "
      "%.2f on %ld CPUs\n\n",
      o.seconds, o.starts, o.screens, o.keys, load[0], load[1], load[2],
      ::sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("%-10s %9s %9s %9s %7s %7s %8s %8s %9s %8s %8s\n", "", "idle CPU", "wake-ups",
              "screen", "writes", "writes", "echo", "echo", "exec to", "private", "anon");
  char window[32];
  std::snprintf(window, sizeof window, "ms/%ds", o.seconds);
  std::printf("%-10s %9s %9s %9s %7s %7s %8s %8s %9s %8s %8s\n", "mode", window, "per s",
              "syscalls", "caller", "all", "p50 ms", "p99 ms", "1st B ms", "KiB", "KiB");
  for (Mode mode : kModes) {
    const Row& r = rows.at(mode);
    auto screen = [&](long ScreenCost::*field) {
      return Cell(r.screen ? std::optional<long>((*r.screen).*field) : std::nullopt, 0);
    };
    std::printf("%-10s %9s %9s %9s %7s %7s %8s %8s %9s %8s %8s\n", ModeName(mode),
                Cell(r.idle_cpu_ms, 9, 3).c_str(), Cell(r.wakeups_per_s, 9, 1).c_str(),
                screen(&ScreenCost::syscalls).c_str(), screen(&ScreenCost::caller_writes).c_str(),
                screen(&ScreenCost::writes).c_str(), Cell(r.echo_p50, 8, 3).c_str(),
                Cell(r.echo_p99, 8, 3).c_str(), Cell(r.first_byte_ms, 9, 3).c_str(),
                Cell(r.private_kib, 8).c_str(), Cell(r.anon_kib, 8).c_str());
  }
  std::printf(
      "\nwrites caller: write() calls on the door's descriptors of the caller's end (in LOCAL "
      "the console); all: on every descriptor.\nprivate KiB: Private_Clean + Private_Dirty of "
      "the visit with the game screen shown (the program's own file pages among them); anon "
      "KiB: its Anonymous memory alone, no page cache counted.\n");
  std::printf("\nexec to the first byte, the door beside a minimal C program started in turns:\n");
  for (Mode mode : kModes) {
    const Row& r = rows.at(mode);
    if (!r.first_byte_ms || !r.minimal_first_byte_ms) continue;
    std::printf("  %-9s door %.3f ms, minimal C %.3f ms: %.2f times\n", ModeName(mode),
                *r.first_byte_ms, *r.minimal_first_byte_ms,
                *r.first_byte_ms / *r.minimal_first_byte_ms);
  }
  std::printf("\nthe game screen's bytes to the caller (medians), and colour sequences that set the "
              "colour in force:\n");
  for (Mode mode : kModes) {
    const Row& r = rows.at(mode);
    if (!r.title_bytes) continue;
    std::printf("  %-9s after the title %ld, on a redraw %ld; repeated colours in all %d visits %ld\n",
                ModeName(mode), *r.title_bytes, *r.redraw_bytes, o.screens, *r.repeated_colours);
  }
  if (stuck.cpu_ms) {
    std::printf(
        "\nport file, clear-to-send down with a key to echo: %.3f ms CPU in %d s, %.1f wake-ups "
        "per s\n",
        *stuck.cpu_ms, kStuckSeconds, *stuck.wakeups_per_s);
  }
  if (stuck.ended_ms) {
    std::printf("carrier dropped during that wait: the visit ended after %.1f ms\n",
                *stuck.ended_ms);
  } else if (stuck.measured) {
    std::printf("carrier dropped during that wait: the visit had not ended after %ld ms\n",
                static_cast<long>(kHangUpLimit.count()));
  }
}

int Usage() {
  std::cerr << "usage: bench_door [--seconds N] [--keys N] [--starts N] [--screens N] "
               "[--nodes N] [--scale-only] [--visit-only] [--before DOOR] [--minimal PATH] [--strace PATH] DOOR\n";
  return 2;
}

int Run(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto number = [&](int& field) {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      field = std::stoi(argv[++i]);
      if (field <= 0) throw std::invalid_argument(arg + " must be positive");
    };
    if (arg == "--seconds") number(o.seconds);
    else if (arg == "--keys") number(o.keys);
    else if (arg == "--starts") number(o.starts);
    else if (arg == "--screens") number(o.screens);
    else if (arg == "--nodes") number(o.nodes);
    else if (arg == "--scale-only") o.scale_only = true;
    else if (arg == "--visit-only") o.visit_only = true;
    else if (arg == "--before" && i + 1 < argc)
      o.before = std::filesystem::absolute(argv[++i]).string();
    else if (arg == "--minimal" && i + 1 < argc) o.minimal = argv[++i];
    else if (arg == "--strace" && i + 1 < argc) o.strace = argv[++i];
    else if (o.door.empty() && arg[0] != '-') o.door = std::filesystem::absolute(arg).string();
    else return Usage();
  }
  if (o.door.empty()) return Usage();
  if (::access(o.door.c_str(), X_OK) != 0) {
    std::cerr << "bench_door: " << o.door << " is not a program\n";
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Every node holds two descriptors here.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  if (o.scale_only) {
    PrintScale(MeasureScale(o));
    return 0;
  }
  if (o.visit_only) {
    PrintVisitBytes(o.door, o.before);
    return 0;
  }
  std::map<Mode, Row> rows;
  for (Mode mode : kModes) rows[mode];
  for (Mode mode : kModes) Try(mode, "start", [&] { MeasureStarts(o, mode, rows[mode]); });
  MeasureIdle(o, rows);
  for (Mode mode : kModes) Try(mode, "echo", [&] { MeasureEcho(o, mode, rows[mode]); });
  for (Mode mode : kModes) Try(mode, "screen", [&] { MeasureScreens(o, mode, rows[mode]); });
  StuckLine stuck;
  Try(Mode::kPortFile, "clear-to-send", [&] { MeasureStuckLine(o, stuck); });
  Scale scale;
  Try(Mode::kStdio, "scale", [&] { scale = MeasureScale(o); });
  PrintTable(o, rows, stuck);
  if (scale.nodes > 0) PrintScale(scale);
  Try(Mode::kStdio, "visit", [&] { PrintVisitBytes(o.door, o.before); });
  return 0;
}

}  // namespace
}  // namespace tc::bench

int main(int argc, char** argv) {
  try {
    return tc::bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "bench_door: " << e.what() << "\n";
    return 2;
  }
}
