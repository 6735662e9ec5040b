// Sequential text files with the door's failure codes. A file is opened for one operation and
// closed at once: readers take the whole file into memory when it is opened, writers hand over
// the whole text. Every failure raises PlatformFailure (platform/failure.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tc {

// A source of bytes read one at a time; the text forms of door/text_forms.h read through it.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual bool AtEnd() const = 0;
  // The next byte without taking it; only when !AtEnd().
  virtual uint8_t Peek() const = 0;
  // Takes the next byte; only when !AtEnd().
  virtual uint8_t Get() = 0;
};

// Bytes held in memory.
class StringReader : public ByteReader {
 public:
  explicit StringReader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const override { return pos_ >= bytes_.size(); }
  uint8_t Peek() const override { return static_cast<uint8_t>(bytes_[pos_]); }
  uint8_t Get() override { return static_cast<uint8_t>(bytes_[pos_++]); }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

// Opening a file for reading: the whole file is read and closed again at once. Failures: an
// empty name 52, a name with a NUL or too long 64, a missing file 53, a missing directory 76,
// permission 70, too many open files 67, and so on (FailureCodeForErrno).
class InputFile : public StringReader {
 public:
  static InputFile Open(const std::string& path);

 private:
  explicit InputFile(std::string bytes) : StringReader(std::move(bytes)) {}
};

// Checks a file name as the platform would before opening it: empty 52, NUL or too long 64.
void CheckFileName(const std::string& path);

// Replaces the file at `path` with `bytes` atomically: written to a file beside it, flushed to
// disk and renamed over it, so a crash or a full disk leaves either the old file or the new one.
void ReplaceFile(const std::string& path, std::string_view bytes);

// Appends `bytes` to the file at `path` (created when missing) with one write.
void AppendToFile(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);

}  // namespace tc
