#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "lib/app_config.hpp"

namespace tormelbrook {

// True when the plugin settings hold an object "updater" whose "pubkey" is a string that keeps a
// character after Unicode white space is trimmed from both ends. Nothing else is looked at.
bool updater_configured(const std::map<std::string, nlohmann::json>& plugin_settings);

// `DesktopAppInfo` as compact JSON: {"version":…,"distribution":"desktop","updaterConfigured":…}.
std::string desktop_app_info(const CompiledAppConfig& config);

}  // namespace tormelbrook
