#pragma once

#include "lib/file_descriptor.hpp"

namespace tormelbrook::system_calls {

// The descriptor number a FileDescriptor holds, for the Linux code that calls the system with it.
struct RawDescriptor {
  static int of(const FileDescriptor& file) { return file.fd_; }
  // Takes `fd` (or, when negative, nothing) into ownership.
  static FileDescriptor owning(int fd) { return FileDescriptor(fd); }
  // Gives up ownership: from here something else closes the descriptor.
  static int release(FileDescriptor& file) { return std::exchange(file.fd_, -1); }
};

}  // namespace tormelbrook::system_calls
