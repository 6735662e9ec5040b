// The bytes of each screen of a scripted visit on the stdio line, and of the whole visit, with
// the seconds they take at 2400 and 9600 bps (ten bits a byte), for the door measured and,
// beside it, another build of it (--before DOOR).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/door_run.h"

namespace tc::bench {

struct VisitScreen {
  const char* name;
  const char* keys;  // what the caller types to reach it
};

inline constexpr VisitScreen kVisitScreens[] = {
    {"intro", ""},
    {"title", "\r"},
    {"game screen", "\r"},
    {"help, first page", "h\r"},
    {"help, second page", "\r"},
    {"back from help", "\r"},
    {"redraw", "r\r"},
    {"first number", "p\r"},
    {"not a valid number", "0\r"},
    {"first number again", "\r"},
    {"a turn", "40\r50\r60\r"},
    {"after the turn", "\r"},
    {"a win", "p;12;34;56\r"},
    {"after the win", "\r"},
    {"goodbye", "\r"},
};

// Each screen's bytes: from the keys to a quiet line (the door's screens leave in one go).
inline std::vector<long> VisitBytes(const std::string& door) {
  DoorRun run(door, Mode::kStdio);
  std::vector<long> bytes;
  for (const VisitScreen& screen : kVisitScreens) {
    const size_t from = run.raw().size();
    run.Type(screen.keys);
    if (&screen == &kVisitScreens[std::size(kVisitScreens) - 1]) {
      run.WaitExit(kDeadline);
    } else {
      run.WaitBytes(from);
      run.Settle(Ms(300));
    }
    bytes.push_back(static_cast<long>(run.raw().size() - from));
  }
  return bytes;
}

inline void PrintVisitBytes(const std::string& door, const std::string& before) {
  const std::vector<long> now = VisitBytes(door);
  std::optional<std::vector<long>> was;
  if (!before.empty()) was = VisitBytes(before);
  const auto seconds = [](long n, int bps) { return static_cast<double>(n) * 10.0 / bps; };
  std::printf("\nthe scripted visit on stdio, bytes to the caller and seconds at 2400 / 9600 bps");
  std::printf(was ? " (before: %s):\n" : ":\n", before.c_str());
  std::printf("  %-20s %20s%s\n", "screen", "bytes    2400   9600",
              was ? "      before    2400   9600" : "");
  long total = 0, total_was = 0;
  auto row = [&](const char* name, long n, std::optional<long> b) {
    std::printf("  %-20s %6ld %7.1f %6.1f", name, n, seconds(n, 2400), seconds(n, 9600));
    if (b) std::printf("      %6ld %7.1f %6.1f", *b, seconds(*b, 2400), seconds(*b, 9600));
    std::printf("\n");
  };
  for (size_t i = 0; i < now.size(); ++i) {
    total += now[i];
    std::optional<long> b;
    if (was) total_was += *(b = (*was)[i]);
    row(kVisitScreens[i].name, now[i], b);
  }
  row("the whole visit", total, was ? std::optional<long>(total_was) : std::nullopt);
}

}  // namespace tc::bench
