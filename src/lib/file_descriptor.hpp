#pragma once

#include <utility>

namespace tormelbrook {

namespace system_calls {
struct RawDescriptor;
}

// Owns an open file or folder of the operating system and closes it once. What it holds is only
// reached by the system calls' implementation (lib/system_calls.hpp), never by the core itself.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();

  // False when it owns nothing: the call that should have opened it failed.
  bool valid() const { return fd_ >= 0; }
  // Closes now: closing can report a write that did not reach the disk.
  bool close();

 private:
  friend struct system_calls::RawDescriptor;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tormelbrook
