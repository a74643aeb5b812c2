#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "lib/bytes.hpp"

namespace tormelbrook {

// Size of a regular file (links followed), or nothing for anything else or a failed query.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path);

// Reads a regular file whole without ever blocking on it (a FIFO or device put in the file's
// place is refused) and reads at most `limit` + 1 bytes, so a caller can tell "too large" apart.
// The buffer is not zero-filled first: read() writes every byte that is kept.
std::optional<Bytes> read_regular_file(const std::filesystem::path& path, std::uint64_t limit);

}  // namespace tormelbrook
