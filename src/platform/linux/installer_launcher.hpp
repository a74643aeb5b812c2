#pragma once

#include "lib/platform.hpp"

namespace tormelbrook::linux_host {

// The installer launcher the program was linked with (spawn_installer_launcher.cpp, or in the
// update test build one that records the start and starts nothing).
InstallerLauncher& program_installer_launcher();

}  // namespace tormelbrook::linux_host
