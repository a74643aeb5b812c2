#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "lib/command_outcome.hpp"
#include "lib/update/url.hpp"

namespace tormelbrook::update {

// How the Windows installer runs.
enum class InstallMode { BasicUi, Quiet, Passive };

// The settings object under "updater" in the compiled plugin settings, read and checked once
// when the application is built.
struct UpdaterSettings {
  std::vector<AbsoluteUrl> endpoints;
  std::string pubkey;  // Base64 text of a minisign public-key file; its content is checked only when a package is verified
  InstallMode install_mode = InstallMode::Passive;
  std::vector<std::string> installer_args;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  bool require_signed_version = false;
  bool allow_downgrades = false;
};

// Reads the settings and applies their rules: `pubkey` present, every endpoint an absolute
// URL using "https" (unless insecure transport is allowed), `installMode` one of its three
// texts. Keys other than the known ones are ignored; a key given both by its name and by its
// hyphenated alias is refused.
Expected<UpdaterSettings> read_updater_settings(const nlohmann::json& settings);

}  // namespace tormelbrook::update
