#pragma once

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "lib/app_config.hpp"

namespace tormelbrook {

// True when the plugin settings hold an object "updater" whose "pubkey" is a string that keeps a
// character after Unicode white space is trimmed from both ends. Nothing else is looked at.
bool updater_configured(const std::map<std::string, nlohmann::json>& plugin_settings);

// Where the program's updates come from: the program itself, or the system's package tools for a
// copy installed for every user, whose folder the user may not write into.
enum class UpdateChannel { own, system_packages };
inline constexpr std::string_view SYSTEM_PACKAGES_DISTRIBUTION = "system-packages";

// `DesktopAppInfo` as compact JSON: {"version":…,"distribution":…,"updaterConfigured":…,
// "updateEndpoint":…}. The distribution is "desktop" where the program updates itself and
// "system-packages" where it does not; the update endpoint is the first compiled one (null when
// there is none), which the page names where it asks about automatic checks.
std::string desktop_app_info(const CompiledAppConfig& config, UpdateChannel channel = UpdateChannel::own);

}  // namespace tormelbrook
