#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/update/updater_settings.hpp"

namespace tormelbrook::update {

enum class InstallerType { Nsis, Msi };

// What the installer launcher starts: a file and one parameter text.
struct InstallerCommand {
  std::string file;
  std::string parameters;
};

// Quoting as the NSIS setup's command-line reader expects it.
std::string escape_nsis_argument(std::string_view argument);
// Quoting of one value inside the MSI property LAUNCHAPPARGS.
std::string escape_msi_argument(std::string_view argument);

struct InstallerRequest {
  InstallerType type = InstallerType::Nsis;
  std::string installer_path;  // the setup or the MSI package
  InstallMode install_mode = InstallMode::Passive;
  std::vector<std::string> installer_args;  // from the settings, passed unchanged
  std::vector<std::string> program_args;    // the program's own arguments, without the program path
  bool restart = true;                      // ask the installer to start the program again
  std::optional<std::string> system_root;   // the SYSTEMROOT variable, for msiexec.exe
};

InstallerCommand build_installer_command(const InstallerRequest& request);

}  // namespace tormelbrook::update
