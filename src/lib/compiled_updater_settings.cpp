#include <nlohmann/json.hpp>

#include "lib/app_config.hpp"

// Apart from the rest of the configuration, in a file of its own: a program that links the core
// without compiled settings must never pull in the code that reads them.
namespace tormelbrook {

nlohmann::json compiled_updater_settings() {
  return nlohmann::json{
      {"endpoints", nlohmann::json::array({compiled_update_endpoint()})},
      {"pubkey", compiled_update_pubkey()},
      {"windows", {{"installMode", "passive"}}},
      // Every package is signed with its version in the trusted comment; without this check an
      // older, validly signed package could be served under a newer manifest.
      {"requireSignedVersion", true},
  };
}

}  // namespace tormelbrook
