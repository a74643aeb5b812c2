#include "lib/app_config.hpp"

// The values of the CMake cache variables TORMELBROOK_UPDATE_* and the version; every program links exactly one
// compiled copy of this file. It holds plain values only, as it is compiled once per program; the
// update settings' JSON object is built from them in the core (compiled_updater_settings.cpp).
namespace tormelbrook {

const char* compiled_update_endpoint() { return TORMELBROOK_UPDATE_ENDPOINT; }

const char* compiled_update_pubkey() { return TORMELBROOK_UPDATE_PUBKEY; }

std::string compiled_update_ca_bundle() { return TORMELBROOK_UPDATE_CA_BUNDLE; }

std::string compiled_program_version() { return TORMELBROOK_PROGRAM_VERSION; }

}  // namespace tormelbrook
