/*
 * Builds the program's compiled configuration from the product constants: its identity, one main
 * window, a permission grant for that window, the updater settings, the bundle lists and a pointer
 * to the asset table. The version and each update endpoint must parse, or std::runtime_error is
 * thrown before anything is returned. PermissionTables::allows answers lookups against the grants
 * set up here.
 */
#include "lib/app_config.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "lib/product.hpp"
#include "lib/update/semantic_version.hpp"
#include "lib/update/url.hpp"

namespace tormelbrook {

// Every grant for the label is checked, so several grants for one window add up; an unknown label
// gives false.
bool PermissionTables::allows(const std::string& window_label, const std::string& command) const {
  for (const Grant& grant : grants) {
    if (grant.windowLabel != window_label) continue;
    for (const std::string& granted : grant.commands) {
      if (granted == command) return true;
    }
  }
  return false;
}

CompiledAppConfig create_app_config(const AssetTable& assets) {
  CompiledAppConfig config;
  config.identity = AppIdentity{
      .productName = std::string(PRODUCT_NAME),
      .version = compiled_program_version(),
      .appIdentifier = std::string(APP_IDENTIFIER),
      .packageName = std::string(PACKAGE_NAME),
      .description = "Tormelbrook PDF – einfach, barrierearm, Ihre Dateien bleiben auf Ihrem Gerät",
      .authors = "Tormelbrook",
  };
  if (!update::parse_semantic_version(config.identity.version)) {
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
  // With no commands listed, allows is false for "main" and any command.
  config.permissions.grants.push_back({.windowLabel = "main", .commands = {}});

  nlohmann::json updater = compiled_updater_settings();
  // The addresses must read as URLs here; the update component applies its own rules to them.
  for (auto& endpoint : updater["endpoints"]) {
    if (!update::parse_absolute_url(endpoint.get<std::string>())) {
      throw std::runtime_error("not an address: " + endpoint.get<std::string>());
    }
  }
  config.pluginSettings.emplace("updater", std::move(updater));

  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
                         "icons/icon.png"};
  config.bundle.resources = {"NUTZUNGSBEDINGUNGEN.txt"};
  // Only the address is kept, so the table must outlive this configuration and every copy of it.
  config.assets = &assets;
  return config;
}

}  // namespace tormelbrook
