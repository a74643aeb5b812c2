#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/platform.hpp"

namespace tormelbrook::linux_host {

// Starts a program file directly, without a shell, in a session of its own so that it outlives
// the program that is about to end. Its first argument is the program's path, as a shell gives it.
// It gets the user's environment (not this program's own settings) and, as descriptor 3, the
// write end of a pipe through which it confirms its start (update/start_confirmation.hpp).
class SpawnProgramStarter final : public ProgramStarter {
 public:
  std::unique_ptr<StartedProgram> start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) override;
};

// The program file this process runs, or nothing when it cannot be told (removed or replaced
// since the start).
std::optional<std::filesystem::path> own_program_file();

// Runs `program` in this process's place with the same arguments (`arguments`, the program path
// first) and environment; comes back only when it could not.
void start_in_place_of_this_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace tormelbrook::linux_host
