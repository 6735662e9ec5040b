// The keyboard question of the utilities: one line, taken as exactly one item.
#include <algorithm>
#include <optional>
#include <string_view>

#include "door/text_forms.h"
#include "utilities/utilities.h"

namespace tc {
namespace {

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool NothingLeft(std::string_view rest) { return std::all_of(rest.begin(), rest.end(), IsSkipped); }

std::optional<Answer> TextItem(std::string_view line) {
  size_t pos = 0;
  while (pos < line.size() && IsSkipped(line[pos])) ++pos;
  Answer a;
  if (pos < line.size() && line[pos] == '"') {
    const size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) {
      a.text = line.substr(pos + 1);
      return a;
    }
    a.text = line.substr(pos + 1, close - pos - 1);
    if (!NothingLeft(line.substr(close + 1))) return std::nullopt;
    return a;
  }
  const size_t comma = line.find(',', pos);
  if (comma != std::string_view::npos) return std::nullopt;  // a second item
  a.text = line.substr(pos);
  // Blanks only: a tab at the end belongs to the answer.
  while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
  return a;
}

std::optional<Answer> NumberItem(std::string_view line) {
  const size_t length = NumberLength(line);
  if (!NothingLeft(line.substr(length))) return std::nullopt;
  Answer a;
  a.number = NumberValue(line);
  a.kept_exactly = NumberKeptExactly(line);
  return a;
}

}  // namespace

Answer ConsoleAsk(LineConsole& con, const std::string& prompt, AskKind kind) {
  for (;;) {
    con.Write(prompt + "? ");
    const std::optional<std::string> line = con.ReadLine();
    if (!line) throw InputEnded{};
    const std::optional<Answer> answer =
        kind == AskKind::kText ? TextItem(*line) : NumberItem(*line);
    // A control byte typed or piped in would reach the files and every caller's screen.
    if (answer) return Answer{PrintableText(answer->text), answer->number, answer->kept_exactly};
    con.WriteLine("Redo from start");
  }
}

std::string AskText(LineConsole& con, const std::string& prompt) {
  return ConsoleAsk(con, prompt, AskKind::kText).text;
}

}  // namespace tc
