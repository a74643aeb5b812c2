/*
 * Describes the desktop build to the page as compact JSON. desktop_app_info takes the version and
 * the first update endpoint from the configuration and names the channel. It asks
 * updater_configured whether the updater's public key holds any character besides white space.
 */
#include "lib/app_info.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

#include "lib/unicode_text.hpp"

namespace tormelbrook {

bool updater_configured(const std::map<std::string, nlohmann::json>& plugin_settings) {
  auto updater = plugin_settings.find("updater");
  if (updater == plugin_settings.end() || !updater->second.is_object()) return false;
  auto pubkey = updater->second.find("pubkey");
  if (pubkey == updater->second.end() || !pubkey->is_string()) return false;
  // Something other than white space anywhere means something is left after trimming.
  const std::string& text = pubkey->get_ref<const std::string&>();
  for (std::size_t i = 0; i < text.size();) {
    auto c = next_utf8_scalar(text, i);
    // A byte sequence that does not decode counts as content too: " \t" gives false, while " a"
    // gives true at 'a'.
    if (!c || !is_unicode_white_space(*c)) return true;
  }
  return false;
}

std::string desktop_app_info(const CompiledAppConfig& config, UpdateChannel channel) {
  // Stays null unless the first endpoint is a string: ["x"] gives "x", while [], [5] or a missing
  // list give null.
  nlohmann::ordered_json endpoint = nullptr;
  if (auto updater = config.pluginSettings.find("updater"); updater != config.pluginSettings.end() && updater->second.is_object()) {
    auto endpoints = updater->second.find("endpoints");
    if (endpoints != updater->second.end() && endpoints->is_array() && !endpoints->empty() && endpoints->front().is_string()) {
      endpoint = endpoints->front().get<std::string>();
    }
  }
  // ordered_json writes the keys in the order listed here.
  nlohmann::ordered_json info{
      {"version", config.identity.version},
      {"distribution", channel == UpdateChannel::own ? std::string_view("desktop") : SYSTEM_PACKAGES_DISTRIBUTION},
      {"updaterConfigured", updater_configured(config.pluginSettings)},
      {"updateEndpoint", endpoint},
  };
  return info.dump();
}

}  // namespace tormelbrook
