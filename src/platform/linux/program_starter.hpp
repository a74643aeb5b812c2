#pragma once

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

}  // namespace tormelbrook::linux_host
