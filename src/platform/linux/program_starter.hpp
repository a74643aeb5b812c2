#pragma once

#include "lib/platform.hpp"

namespace tormelbrook::linux_host {

// Starts a program file directly, without a shell, in a session of its own so that it outlives
// the program that is about to end. Its first argument is the program's path, as a shell gives it.
class SpawnProgramStarter final : public ProgramStarter {
 public:
  bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
};

}  // namespace tormelbrook::linux_host
