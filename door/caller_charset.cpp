// The caller's character set: the setting, the UTF-8 decoder, the transcoder and the lines that
// carry them. The probe that chooses for auto is in door/charset_probe.cpp.
#include "door/caller_charset.h"

#include <deque>

#include "door/text_forms.h"
#include "platform/system/failure.h"
#include "platform/terminal/console.h"

namespace tc {

namespace {

struct CharsetRow {
  const char* Name;
  CharsetSetting Setting;
};

constexpr CharsetRow kCharsets[] = {
    {.Name = "cp437", .Setting = CharsetSetting::kCp437},
    {.Name = "utf8", .Setting = CharsetSetting::kUtf8},
    {.Name = "auto", .Setting = CharsetSetting::kAuto},
};

// A line whose bytes the door reads through a queue of its own: the caller's bytes as
// `Decode` turns them, after the ones handed in at the start.
class QueuedLine : public Line {
 public:
  QueuedLine(std::unique_ptr<Line> inner, std::string_view typed)
      : inner_(std::move(inner)), queue_(typed.begin(), typed.end()) {}

  void Send(std::string_view bytes) override { inner_->Send(Encode(bytes)); }
  size_t Waiting() override {
    while (queue_.empty() && inner_->Waiting() > 0) {
      std::string out;
      Decode(inner_->ReadByte(), out);
      queue_.insert(queue_.end(), out.begin(), out.end());
    }
    return queue_.size();
  }
  uint8_t ReadByte() override {
    const auto byte = static_cast<uint8_t>(queue_.front());
    queue_.pop_front();
    return byte;
  }
  int Fd() const override { return inner_->Fd(); }
  bool Serial() const override { return inner_->Serial(); }
  void Close() override { inner_->Close(); }

 protected:
  // The queue takes what a wire byte gives the door.
  virtual void Decode(uint8_t byte, std::string& out) { out += static_cast<char>(byte); }
  virtual std::string Encode(std::string_view bytes) { return std::string(bytes); }
  void Requeue() {
    std::string out;
    for (char c : std::string(queue_.begin(), queue_.end())) Decode(static_cast<uint8_t>(c), out);
    queue_.assign(out.begin(), out.end());
  }

 private:
  std::unique_ptr<Line> inner_;
  std::deque<char> queue_;
};

class Utf8QueuedLine : public QueuedLine {
 public:
  Utf8QueuedLine(std::unique_ptr<Line> inner, std::string_view typed)
      : QueuedLine(std::move(inner), typed) {
    Requeue();
  }

 protected:
  void Decode(uint8_t byte, std::string& out) override { decoder_.Take(byte, out); }
  std::string Encode(std::string_view bytes) override { return Cp437AsUtf8(bytes); }

 private:
  Utf8Decoder decoder_;
};

}  // namespace

CharsetSetting CharsetOf(const Settings& s) {
  const std::string& value = SettingValue(s, SettingId::kCharset);
  for (const CharsetRow& row : kCharsets)
    if (value == row.Name) return row.Setting;
  return CharsetSetting::kAuto;
}

const char* CharsetName(CharsetSetting setting) {
  for (const CharsetRow& row : kCharsets)
    if (row.Setting == setting) return row.Name;
  return "";
}

void Utf8Decoder::Take(uint8_t byte, std::string& out) {
  if (need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (--need_ > 0) return;
      const bool whole =
          code_ >= least_ && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
      const std::optional<uint8_t> cp437 = whole ? UnicodeToCp437(code_) : std::nullopt;
      out += cp437 && *cp437 >= 0x80 ? static_cast<char>(*cp437) : '?';
      return;
    }
    need_ = 0;
    out += '?';
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F, least_ = 0x80, need_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F, least_ = 0x800, need_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07, least_ = 0x10000, need_ = 3;
  } else {
    out += '?';
  }
}

std::string Cp437AsUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      out += c;
    else
      out += Cp437ToUtf8(byte);
  }
  return out;
}

std::optional<PositionReport> FindPositionReport(std::string_view bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int numbers = 0, column = 0;
    bool digits = false;
    for (; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9' && column < 10000) {
        column = column * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && numbers == 0 && digits) {
        numbers = 1, column = 0, digits = false;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'R' && numbers == 1 && digits)
      return PositionReport{.at = at, .length = i + 1 - at, .column = column};
  }
  return std::nullopt;
}

std::unique_ptr<Line> Utf8Line(std::unique_ptr<Line> inner, std::string_view typed) {
  return std::make_unique<Utf8QueuedLine>(std::move(inner), typed);
}

std::unique_ptr<Line> LineWithTypeAhead(std::unique_ptr<Line> inner, std::string_view typed) {
  if (typed.empty()) return inner;
  return std::make_unique<QueuedLine>(std::move(inner), typed);
}

}  // namespace tc
