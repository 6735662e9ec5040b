// The door's benchmark on this machine's own pseudo-terminals and loopback, for each way a
// caller reaches it (LOCAL, a serial line with a port file, stdio, telnet): idle CPU and
// wake-ups at a prompt, the system calls and writes of one game screen, keystroke echo latency,
// the time from the start to the first byte, and the private memory of a visit, as one table;
// then, on the port-file line, the cost of waiting for clear-to-send and how soon a carrier
// dropped during that wait ends the visit.
// Where a figure is cheap to take again it is the median of several runs, so that a machine
// busy with other work moves it little. scripts/bench.sh builds and runs it.
//
//   bench_door [--seconds N] [--keys N] [--starts N] [--screens N] [--strace PATH] DOOR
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
  std::string strace = "strace";
  int seconds = 10;
  int keys = 200;
  int starts = 21;
  int screens = 5;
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
  std::optional<long> private_kib, dirty_kib;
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

// The pages only the door maps, and among them the ones it has written (its heap, stack and
// data); the clean rest is mostly the program's own text, shared once another process maps it.
struct PrivateMemory {
  long kib, dirty_kib;
};
PrivateMemory PrivateKib(pid_t pid) {
  std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
  long dirty = ProcField(rollup, "Private_Dirty");
  return {ProcField(rollup, "Private_Clean") + dirty, dirty};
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

void MeasureStarts(const Options& o, Mode mode, Row& row) {
  std::vector<double> times;
  for (int i = 0; i < o.starts; ++i) {
    DoorRun run(o.door, mode);
    run.WaitFirstByte();
    times.push_back(run.FirstByteMs());
  }
  row.first_byte_ms = Median(times);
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
  std::vector<long> syscalls, caller_writes, writes, memory, dirty;
  for (int i = 0; i < o.screens; ++i) {
    DoorRun run(o.door, mode);
    run.WaitFor(kIntroPrompt);
    run.Type("\r");
    run.WaitFor(kPauseWords);
    run.Settle(Ms(200));
    const std::set<int> fds = run.CallerFds();
    Strace trace(o.strace, run.pid(), run.dir() / "strace.log");
    const size_t from = run.text().size();
    run.Type("\r");
    run.WaitFor(kGamePrompt, from);
    run.Settle(Ms(300));
    PrivateMemory private_memory = PrivateKib(run.pid());
    memory.push_back(private_memory.kib);
    dirty.push_back(private_memory.dirty_kib);
    ScreenCost cost = CountScreen(trace.Detach(), fds);
    syscalls.push_back(cost.syscalls);
    caller_writes.push_back(cost.caller_writes);
    writes.push_back(cost.writes);
  }
  row.screen = ScreenCost{Median(syscalls), Median(caller_writes), Median(writes)};
  row.private_kib = Median(memory);
  row.dirty_kib = Median(dirty);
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
              "screen", "writes", "writes", "echo", "echo", "exec to", "private", "dirty");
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
                Cell(r.private_kib, 8).c_str(), Cell(r.dirty_kib, 8).c_str());
  }
  std::printf(
      "\nwrites caller: write() calls on the door's descriptors of the caller's end (in LOCAL "
      "the console); all: on every descriptor.\nprivate KiB: Private_Clean + Private_Dirty of "
      "the visit with the game screen shown; dirty KiB: Private_Dirty alone.\n");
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
               "[--strace PATH] DOOR\n";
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
  std::map<Mode, Row> rows;
  for (Mode mode : kModes) rows[mode];
  for (Mode mode : kModes) Try(mode, "start", [&] { MeasureStarts(o, mode, rows[mode]); });
  MeasureIdle(o, rows);
  for (Mode mode : kModes) Try(mode, "echo", [&] { MeasureEcho(o, mode, rows[mode]); });
  for (Mode mode : kModes) Try(mode, "screen", [&] { MeasureScreens(o, mode, rows[mode]); });
  StuckLine stuck;
  Try(Mode::kPortFile, "clear-to-send", [&] { MeasureStuckLine(o, stuck); });
  PrintTable(o, rows, stuck);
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
