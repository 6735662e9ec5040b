// The utilities' console on standard input and output.
#include "utilities/line_console.h"

#include <unistd.h>

#include <cstdio>

namespace tc {

void StdioLineConsole::Clear() {
  // A script or a log file gets no control bytes.
  if (::isatty(STDOUT_FILENO)) Write("\x1b[H\x1b[2J");
}

void StdioLineConsole::Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::optional<std::string> StdioLineConsole::ReadLine() {
  std::string line;
  bool ended = false;
  int c = std::getc(stdin);
  // The LF of a CR LF is taken only now, so that a lone CR never waits for the next byte.
  if (after_cr_ && c == '\n') c = std::getc(stdin);
  after_cr_ = false;
  for (; c != EOF; c = std::getc(stdin)) {
    if (c == '\n' || c == '\r') {
      after_cr_ = c == '\r';
      ended = true;
      break;
    }
    line += static_cast<char>(c);
  }
  if (!ended && line.empty()) return std::nullopt;
  // A terminal echoes Enter; from a pipe nothing does.
  if (!::isatty(STDIN_FILENO)) Write("\n");
  return line;
}

void StdioLineConsole::Report(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace tc
