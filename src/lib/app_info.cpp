#include "lib/app_info.hpp"

#include <string_view>

namespace tormelbrook {

namespace {

// Decodes one UTF-8 scalar at `i`, or returns -1 for a malformed sequence.
long decode_utf8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char first = byte(i);
  int length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return -1;
  long scalar = length == 1 ? first : first & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    scalar = (scalar << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return scalar;
}

bool is_white_space(long c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool updater_configured(const std::map<std::string, nlohmann::json>& plugin_settings) {
  auto updater = plugin_settings.find("updater");
  if (updater == plugin_settings.end() || !updater->second.is_object()) return false;
  auto pubkey = updater->second.find("pubkey");
  if (pubkey == updater->second.end() || !pubkey->is_string()) return false;
  // Something other than white space anywhere means something is left after trimming.
  const std::string& text = pubkey->get_ref<const std::string&>();
  for (std::size_t i = 0; i < text.size();) {
    long c = decode_utf8(text, i);
    if (c < 0 || !is_white_space(c)) return true;
  }
  return false;
}

std::string desktop_app_info(const CompiledAppConfig& config) {
  nlohmann::ordered_json info{
      {"version", config.identity.version},
      {"distribution", "desktop"},
      {"updaterConfigured", updater_configured(config.pluginSettings)},
  };
  return info.dump();
}

}  // namespace tormelbrook
