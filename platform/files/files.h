// Sequential text files with the door's failure codes. A file is opened for one operation and
// closed at once: readers take the whole file into memory when it is opened, writers hand over
// the whole text. Every failure raises PlatformFailure (platform/system/failure.h).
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
  // The file the bytes come from, to name it in a failure; empty for bytes of no file.
  virtual std::string Name() const { return {}; }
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

// The bounds of every file read: larger files, or longer lines (bytes between two line ends,
// CR or LF), are refused with PlatformFailure kInputTooLarge (95).
inline constexpr size_t kMostFileBytes = 1 << 20;
inline constexpr size_t kMostLineBytes = 64 << 10;

// Opening a file for reading: the whole file is read and closed again at once. Failures: an
// empty name 52, a name with a NUL or too long 64, a missing file 53, a missing directory 76,
// permission 70, too many open files 67, and so on (FailureCodeForErrno). Only a regular file
// is read: a directory, FIFO, device or socket is refused with 75 before it is opened (stat), and
// again after (fstat) should the name have changed meanwhile, whose open never waits (a FIFO
// without a writer, a terminal without carrier). Past the bounds above: 95.
class InputFile : public StringReader {
 public:
  static InputFile Open(const std::string& path);
  std::string Name() const override { return path_; }

 private:
  InputFile(std::string bytes, std::string path)
      : StringReader(std::move(bytes)), path_(std::move(path)) {}
  std::string path_;
};

// Checks a file name as the platform would before opening it: empty 52, NUL or too long 64.
void CheckFileName(const std::string& path);

// Replaces the file at `path` with `bytes` atomically: written to a new file beside it, flushed
// to disk and renamed over it, so a crash or a full disk leaves either the old file or the new
// one. The new file is created exclusively under a name no one can guess, never through a link
// planted in the directory. It keeps the mode of the file it replaces (and its group, where the
// door may set it); a new file gets 0666 less the umask. A file whose permission bits do not let
// the door write it is not replaced: 70. A link at `path` is replaced by the file, its target
// left alone; with AtLink::kFollow (files the sysop may link on purpose: the bulletins) the
// file the link leads to is replaced instead, and the link stays.
enum class AtLink { kReplace, kFollow };
void ReplaceFile(const std::string& path, std::string_view bytes,
                 AtLink at_link = AtLink::kReplace);

// Appends `bytes` to the file at `path` (created when missing) with one write. A link at `path`
// is never followed: 75, and nothing is written anywhere.
void AppendToFile(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);
// The directory a file at `file_path` is in: "." for a bare name, "/" for one at the root.
std::string DirectoryOf(const std::string& file_path);

}  // namespace tc
