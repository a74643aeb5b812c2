#include "lib/app_config.hpp"

#include <cctype>
#include <stdexcept>

#include "lib/product.hpp"

namespace tormelbrook {

namespace {

// Numbers without leading zeros, then optional "-pre.release" and "+build" identifiers.
bool is_semantic_version(std::string_view text) {
  auto numeric = [](std::string_view part) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
  };
  auto identifiers = [](std::string_view part) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = part.find('.', start);
      std::string_view id = part.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (id.empty()) return false;
      for (char c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
      }
      if (end == std::string_view::npos) return true;
      start = end + 1;
    }
  };
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos && !identifiers(text.substr(plus + 1))) return false;
  std::string_view core = text.substr(0, plus);
  std::size_t minus = core.find('-');
  if (minus != std::string_view::npos && !identifiers(core.substr(minus + 1))) return false;
  core = core.substr(0, minus);
  for (int i = 0; i < 2; ++i) {
    std::size_t dot = core.find('.');
    if (dot == std::string_view::npos || !numeric(core.substr(0, dot))) return false;
    core.remove_prefix(dot + 1);
  }
  return numeric(core);
}

std::string require_https_address(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (text.substr(0, scheme.size()) != scheme || text.size() == scheme.size() ||
      text.find_first_of(" \t\r\n") != std::string_view::npos) {
    throw std::runtime_error("not an HTTPS address: " + std::string(text));
  }
  return std::string(text);
}

}  // namespace

bool PermissionTables::allows(const std::string& window_label, const std::string& command) const {
  for (const Grant& grant : grants) {
    if (grant.windowLabel != window_label) continue;
    for (const std::string& granted : grant.commands) {
      if (granted == command) return true;
    }
  }
  return false;
}

nlohmann::json compiled_updater_settings() {
  return nlohmann::json{
      {"endpoints", nlohmann::json::array({TORMELBROOK_UPDATE_ENDPOINT})},
      {"pubkey", TORMELBROOK_UPDATE_PUBKEY},
      {"windows", {{"installMode", "passive"}}},
  };
}

CompiledAppConfig create_app_config(const AssetTable& assets) {
  CompiledAppConfig config;
  config.identity = AppIdentity{
      .productName = std::string(PRODUCT_NAME),
      .version = std::string(APP_VERSION),
      .appIdentifier = std::string(APP_IDENTIFIER),
      .packageName = "tormelbrook-pdf",
      .description = "Tormelbrook PDF – einfach, barrierearm, Ihre Dateien bleiben auf Ihrem Gerät",
      .authors = "Tormelbrook",
  };
  if (!is_semantic_version(config.identity.version)) {
    throw std::runtime_error("the version is not a semantic version: " + config.identity.version);
  }
  config.mainWindow.windows.push_back(WindowDefinition{
      .label = "main",
      .url = "index.html",
      .title = std::string(PRODUCT_NAME),
      .width = 1240,
      .height = 820,
      .minWidth = 420,
      .minHeight = 540,
      .center = true,
      .dragDropEnabled = false,
      .resizable = true,
  });
  config.permissions.grants.push_back({.windowLabel = "main", .commands = {}});

  nlohmann::json updater = compiled_updater_settings();
  for (auto& endpoint : updater["endpoints"]) require_https_address(endpoint.get<std::string>());
  config.pluginSettings.emplace("updater", std::move(updater));

  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
                         "icons/icon.png"};
  config.bundle.resources = {"NUTZUNGSBEDINGUNGEN.txt"};
  config.assets = &assets;
  return config;
}

}  // namespace tormelbrook
