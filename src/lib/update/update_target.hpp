#pragma once

#include <string>

#include "lib/update/release_manifest.hpp"

namespace tormelbrook::update {

// How a downloaded release takes the running program's place.
enum class HandOff {
  // The package is, or holds, a Windows installer, started with the install mode's arguments.
  WindowsInstaller,
  // The package holds the new program file, which replaces the running program's file and starts.
  ReplaceProgram,
};

// Where the program runs, as the update source names it, and how an update is handed over.
struct UpdateTarget {
  std::string os_name;
  std::string arch_name;
  InstallerKind installer_kind = InstallerKind::Unknown;
  HandOff hand_off = HandOff::ReplaceProgram;
};

// This Linux program: "linux-<arch>" only (no installer kind is recorded), and the new program
// file takes the running one's place. The Windows target is lib/windows/target.hpp.
UpdateTarget linux_update_target();

}  // namespace tormelbrook::update
