#pragma once

#include "lib/platform.hpp"

namespace tormelbrook::platform {

// Starts the installer file directly, without a shell: the parameter text is its one argument.
// A Windows setup cannot run here, so on Linux this ends in a failed start.
class SpawnInstallerLauncher final : public InstallerLauncher {
 public:
  bool start(const std::string& file, const std::string& parameters) override;
};

}  // namespace tormelbrook::platform
