#pragma once

#include <cstdint>
#include <filesystem>

#include "lib/command_outcome.hpp"
#include "lib/update/byte_source.hpp"

namespace tormelbrook::update {

// The program file after it was replaced, and where the file it replaced went.
struct ReplacedProgram {
  std::filesystem::path program;
  // The file that was there before, now under the temporary name; nothing when the file system
  // could only rename over it, and the former file is gone.
  std::optional<std::filesystem::path> former;
};

// True when the folder of `program` takes a new file from this process: the program can put a
// new version in its own place. A copy installed for every user (/usr/bin) does not.
bool folder_takes_new_program(const std::filesystem::path& program);

// Puts `length` bytes of `source` from `offset` in the place of the file `program`: they are
// written beside it under a temporary name, get its permissions, reach the disk, and take its
// place in one step, so the program file is whole at every moment. Fails without changing
// anything when the folder takes no new file (a system-wide install) or the disk no more bytes.
Expected<ReplacedProgram> replace_program_file(const std::filesystem::path& program, const ByteSource& source,
                                               std::uint64_t offset, std::uint64_t length);

// Puts the former file back, after the new program could not be started.
void restore_former_program(const ReplacedProgram& replaced);

}  // namespace tormelbrook::update
