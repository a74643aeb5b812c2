/*
 * Builds the file and the single parameter text that start a Windows update installer, either an
 * NSIS setup or an MSI package run through msiexec. build_installer_command collects switches into
 * a list and joins it with spaces. When a restart is asked for, the program's own arguments are
 * quoted one by one with escape_nsis_argument or escape_msi_argument.
 */
#include "lib/windows/installer_command.hpp"

namespace tormelbrook::update {
namespace {

std::string join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

void replace_each(std::string& text, std::string_view from, std::string_view to) {
  // Resuming after the inserted text keeps a replacement that contains `from`, such as one quote
  // becoming four, from being replaced again.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

std::optional<std::string_view> nsis_switch(InstallMode mode) {
  switch (mode) {
    // BasicUi passes no mode switch to the setup.
    case InstallMode::BasicUi: return std::nullopt;
    case InstallMode::Quiet: return "/S";
    case InstallMode::Passive: return "/P";
  }
  return std::nullopt;
}

std::string_view msi_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::BasicUi: return "/qb+";
    case InstallMode::Quiet: return "/quiet";
    case InstallMode::Passive: return "/passive";
  }
  // Reached only for a value outside the three named ones, which falls back to the passive switch.
  return "/passive";
}

}  // namespace

std::string escape_nsis_argument(std::string_view argument) {
  // Quotes are added for an empty argument and for any argument holding a space, tab or slash.
  bool enclose = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string out;
  if (enclose) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // n backslashes before a quote become 2n + 1.
      if (c == '"') out.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    out += c;
  }
  if (enclose) {
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

std::string escape_msi_argument(std::string_view argument) {
  if (argument.empty()) return "\"\"\"\"";
  // Arguments without a space or quote go in unchanged.
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string quoted(argument);
  replace_each(quoted, "\"", "\"\"\"\"");
  std::size_t equals = quoted.find('=');
  // An option of the form -name=value keeps its name outside the doubled quotes: -x=a b becomes
  // -x=""a b"", while a b becomes ""a b"". Quotes inside have already become four each.
  if (!quoted.empty() && quoted.front() == '-' && equals != std::string::npos) {
    return quoted.substr(0, equals) + "=\"\"" + quoted.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + quoted + "\"\"";
}

InstallerCommand build_installer_command(const InstallerRequest& request) {
  std::vector<std::string> parameters;
  InstallerCommand command;
  if (request.type == InstallerType::Nsis) {
    command.file = request.installer_path;
    if (auto mode = nsis_switch(request.install_mode)) parameters.emplace_back(*mode);
    parameters.emplace_back("/UPDATE");
    if (request.restart) {
      // /R is left out in BasicUi mode; /ARGS and the escaped arguments still follow.
      if (request.install_mode != InstallMode::BasicUi) parameters.emplace_back("/R");
      parameters.emplace_back("/ARGS");
      for (const std::string& argument : request.program_args) parameters.push_back(escape_nsis_argument(argument));
    }
    // For NSIS the settings' installer_args come last, after any /ARGS list; for MSI they come
    // before the restart properties.
    parameters.insert(parameters.end(), request.installer_args.begin(), request.installer_args.end());
  } else {
    // Without SYSTEMROOT the bare name "msiexec.exe" is used.
    command.file = request.system_root ? *request.system_root + "\\System32\\msiexec.exe" : "msiexec.exe";
    parameters.emplace_back("/i");
    parameters.push_back('"' + request.installer_path + '"');
    parameters.emplace_back(msi_switch(request.install_mode));
    parameters.emplace_back("/promptrestart");
    parameters.insert(parameters.end(), request.installer_args.begin(), request.installer_args.end());
    if (request.restart) {
      std::vector<std::string> escaped;
      for (const std::string& argument : request.program_args) escaped.push_back(escape_msi_argument(argument));
      parameters.emplace_back("AUTOLAUNCHAPP=True");
      // Program arguments {"--open", "a b"} give LAUNCHAPPARGS="--open ""a b""".
      parameters.push_back("LAUNCHAPPARGS=\"" + join(escaped, ' ') + '"');
    }
  }
  command.parameters = join(parameters, ' ');
  return command;
}

}  // namespace tormelbrook::update
