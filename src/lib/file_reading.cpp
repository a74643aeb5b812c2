/*
 * Reads sizes and whole regular files through the system call layer, refusing anything but a
 * regular file and capping a read at limit plus one byte.
 */
#include "lib/file_reading.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "lib/system_calls.hpp"

namespace tormelbrook {

std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<Bytes> read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
  const FileDescriptor file = system_calls::open_to_read(path);
  if (!file.valid()) return std::nullopt;
  const std::optional<std::uint64_t> size = system_calls::size_if_regular(file);
  if (!size) return std::nullopt;
  // Sized from the file's length; grows only if the file grows while it is read.
  Bytes bytes(std::min<std::uint64_t>(*size, limit) + 1);
  std::uint64_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > limit) break;
      bytes.resize(std::min<std::uint64_t>(limit + 1, bytes.size() * 2));
    }
    const std::optional<std::size_t> got = system_calls::read_some(file, std::span(bytes).subspan(filled));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    filled += *got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace tormelbrook
