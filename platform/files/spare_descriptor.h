// One descriptor held in reserve, so that a last file can still be opened once the process
// has used up all it may have open (ulimit -n): the error file's line at the end of a visit.
// It is held before anything else the visit opens (its pipes, its console, the files it
// reads), so any limit that lets it be held lets the error file's line be written.
#pragma once

namespace tc {

class SpareDescriptor {
 public:
  // Holds a descriptor of the working directory; none when even that cannot be had.
  SpareDescriptor();
  ~SpareDescriptor();
  SpareDescriptor(const SpareDescriptor&) = delete;
  SpareDescriptor& operator=(const SpareDescriptor&) = delete;

  // Gives the descriptor back for the next open.
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tc
