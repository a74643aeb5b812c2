#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "lib/command_outcome.hpp"
#include "lib/file_descriptor.hpp"

namespace tormelbrook::update {

// Bytes read by position: a package in memory, or one downloaded into a file. The checks and the
// unpacking read it piece by piece, so a large package never has to be held in memory whole.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `into` from `offset`; false when those bytes are not all there or cannot be read.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> into) const = 0;
  // The whole content when it is in memory already.
  virtual std::optional<std::span<const std::uint8_t>> in_memory() const { return std::nullopt; }
  // The open file that holds the content, or null.
  virtual const FileDescriptor* file() const { return nullptr; }
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
  std::optional<std::span<const std::uint8_t>> in_memory() const override { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A download kept on the disk instead of in memory: a file without a name in `folder` (the user's
// temporary folder), which only this process can reach and which is gone once it is closed.
class PackageFile final : public ByteSource {
 public:
  static Expected<PackageFile> create(const std::filesystem::path& folder);

  bool append(std::span<const std::uint8_t> piece);
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> into) const override;
  const FileDescriptor* file() const override { return &fd_; }

 private:
  explicit PackageFile(FileDescriptor fd) : fd_(std::move(fd)) {}
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
};

// The size of the pieces in which a source is read.
inline constexpr std::size_t SOURCE_PIECE_BYTES = 1 << 20;

// Hands `length` bytes from `offset` to `take`, one piece at a time; false when a piece cannot be
// read or `take` refuses one.
bool for_each_piece(const ByteSource& source, std::uint64_t offset, std::uint64_t length,
                    const std::function<bool(std::span<const std::uint8_t>)>& take);

// Writes `length` bytes of `source` from `offset` to the open `file`.
bool copy_to_file(const ByteSource& source, std::uint64_t offset, std::uint64_t length, const FileDescriptor& file);

// The first `count` bytes, or fewer when the source is shorter.
std::vector<std::uint8_t> read_prefix(const ByteSource& source, std::size_t count);

}  // namespace tormelbrook::update
