// The console of the offline utilities: line by line in the ordinary terminal (its own line
// editing and echo), or from a pipe.
#pragma once

#include <optional>
#include <string>

namespace tc {

class LineConsole {
 public:
  virtual ~LineConsole() = default;
  virtual void Clear() = 0;
  // Writes text at the cursor; "\n" ends a line.
  virtual void Write(const std::string& text) = 0;
  // One line typed and ended by Enter, without its line end; nullopt at the end of the input.
  // Afterwards the cursor is at the start of the next line.
  virtual std::optional<std::string> ReadLine() = 0;
  // One line for the sysop outside the dialogue (standard error): why a utility stopped.
  virtual void Report(const std::string& line) = 0;

  // `text` as a whole line.
  void WriteLine(const std::string& text) { Write(text + "\n"); }
};

// Standard input and output. Clear sends the terminal's clear sequence only when standard
// output is a terminal. A line ends at LF, CR or CR LF; a last line without its end still
// counts. When standard input is not a terminal nothing echoes the answer, so ReadLine ends
// the output line itself.
class StdioLineConsole : public LineConsole {
 public:
  void Clear() override;
  void Write(const std::string& text) override;
  std::optional<std::string> ReadLine() override;
  void Report(const std::string& line) override;

 private:
  bool after_cr_ = false;  // the last line ended at a CR: a LF right after it belongs to it
};

}  // namespace tc
