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
  virtual std::optional<std::string> ReadLine() = 0;
};

// Standard input and output.
class StdioLineConsole : public LineConsole {
 public:
  void Clear() override;
  void Write(const std::string& text) override;
  std::optional<std::string> ReadLine() override;
};

}  // namespace tc
