/*
 * Reads package bytes by position, from a span in memory or from an unnamed file being filled by a
 * download. `for_each_piece` is the common path. It hands an in-memory source over as one span and
 * reads a file source through a reused buffer of at most `SOURCE_PIECE_BYTES`. `copy_to_file` and
 * the checks build on it.
 */
#include "lib/update/byte_source.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "lib/system_calls.hpp"

namespace tormelbrook::update {

bool MemoryBytes::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // Checking `offset` before subtracting avoids the overflow that `offset + into.size()` could
  // cause. An empty `into` at the very end succeeds.
  if (offset > bytes_.size() || bytes_.size() - offset < into.size()) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  return true;
}

Expected<PackageFile> PackageFile::create(const std::filesystem::path& folder) {
  FileDescriptor file = system_calls::create_unnamed_file(folder);
  // `errno` is read straight after the failed call, before anything else can change it.
  if (!file.valid()) return Failure{"cannot make a file for the download: " + std::string(std::strerror(errno))};
  return PackageFile(std::move(file));
}

bool PackageFile::append(std::span<const std::uint8_t> piece) {
  if (!system_calls::write_all(fd_, piece)) return false;
  // `size_` grows only once the whole piece is written, and `read` limits reads to that size.
  size_ += piece.size();
  return true;
}

bool PackageFile::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
  if (offset > size_ || size_ - offset < into.size()) return false;
  return system_calls::read_at(fd_, offset, into);
}

bool for_each_piece(const ByteSource& source, std::uint64_t offset, std::uint64_t length,
                    const std::function<bool(std::span<const std::uint8_t>)>& take) {
  if (offset > source.size() || source.size() - offset < length) return false;
  // An in-memory source is handed over in one call, without copying.
  if (auto bytes = source.in_memory()) return take(bytes->subspan(offset, length));
  // The buffer is at most 1 MiB. For example, 2.5 MiB are handed over as 1, 1 and 0.5 MiB. A
  // length of 0 makes no call to `take` and answers true.
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(length, SOURCE_PIECE_BYTES));
  while (length > 0) {
    const auto piece = std::span(buffer).first(std::min<std::uint64_t>(length, buffer.size()));
    // `take` receives the same buffer each time and must not keep the span past its call.
    if (!source.read(offset, piece) || !take(piece)) return false;
    offset += piece.size();
    length -= piece.size();
  }
  return true;
}

bool copy_to_file(const ByteSource& source, std::uint64_t offset, std::uint64_t length, const FileDescriptor& file) {
  return for_each_piece(source, offset, length, [&file](std::span<const std::uint8_t> piece) { return system_calls::write_all(file, piece); });
}

std::vector<std::uint8_t> read_prefix(const ByteSource& source, std::size_t count) {
  std::vector<std::uint8_t> prefix(std::min<std::uint64_t>(count, source.size()));
  // A failed read leaves an empty prefix rather than a partly filled one.
  if (!source.read(0, prefix)) prefix.clear();
  return prefix;
}

}  // namespace tormelbrook::update
