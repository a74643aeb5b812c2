#include "lib/app_config.hpp"

#include <nlohmann/json.hpp>

// The values of the CMake cache variables TORMELBROOK_UPDATE_* and the version; every program links exactly one
// compiled copy of this file.
namespace tormelbrook {

nlohmann::json compiled_updater_settings() {
  return nlohmann::json{
      {"endpoints", nlohmann::json::array({TORMELBROOK_UPDATE_ENDPOINT})},
      {"pubkey", TORMELBROOK_UPDATE_PUBKEY},
      {"windows", {{"installMode", "passive"}}},
      // Every package is signed with its version in the trusted comment; without this check an
      // older, validly signed package could be served under a newer manifest.
      {"requireSignedVersion", true},
  };
}

std::string compiled_update_ca_bundle() { return TORMELBROOK_UPDATE_CA_BUNDLE; }

std::string compiled_program_version() { return TORMELBROOK_PROGRAM_VERSION; }

}  // namespace tormelbrook
