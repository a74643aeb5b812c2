#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "lib/asset_table.hpp"

namespace tormelbrook {

struct AppIdentity {
  std::string productName;
  std::string version;  // "0.3.9", checked to be a semantic version when the configuration is built
  std::string appIdentifier;
  std::string packageName;
  std::string description;
  std::string authors;
};

// One window definition; sizes in logical pixels. Only what differs from a plain window is
// listed: the host applies the rest as defaults.
struct WindowDefinition {
  std::string label;
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  double minWidth = 0;
  double minHeight = 0;
  bool center = false;
  bool dragDropEnabled = true;  // false: file drops reach the page as ordinary drop events
  bool resizable = true;
};

struct MainWindowSettings {
  std::vector<WindowDefinition> windows;
};

// No content security policy: the served pages are left as built.
struct SecuritySettings {
  std::optional<std::string> contentSecurityPolicy;
};

// Which of the framework's own commands a window may call. Our host exposes none of its own to
// the page and no component command is granted, so the page reaches exactly the application's
// eight commands, which need no entry.
struct PermissionTables {
  struct Grant {
    std::string windowLabel;
    std::vector<std::string> commands;  // full names; empty: nothing beyond the application's own
  };
  std::vector<Grant> grants;

  bool allows(const std::string& window_label, const std::string& command) const;
};

struct BundleSettings {
  std::vector<std::string> icons;
  std::vector<std::string> resources;
};

// Everything the program needs to run, compiled in. Built once, read-only afterwards.
struct CompiledAppConfig {
  // Defined beside the JSON reader, so that a file that only passes the configuration on need not
  // read the whole JSON header.
  CompiledAppConfig();
  CompiledAppConfig(const CompiledAppConfig&);
  CompiledAppConfig(CompiledAppConfig&&) noexcept;
  CompiledAppConfig& operator=(const CompiledAppConfig&);
  CompiledAppConfig& operator=(CompiledAppConfig&&) noexcept;
  ~CompiledAppConfig();

  AppIdentity identity;
  MainWindowSettings mainWindow;
  SecuritySettings security;
  PermissionTables permissions;
  // Plugin name -> settings; "updater" holds the update settings (endpoints, pubkey, windows).
  std::map<std::string, nlohmann::json> pluginSettings;
  BundleSettings bundle;
  const AssetTable* assets = nullptr;
};

// Builds the configuration from the compiled-in constants. Throws when one of them does not parse
// (which the program's own values never do).
CompiledAppConfig create_app_config(const AssetTable& assets);

// The update settings as compiled: the object stored under "updater".
nlohmann::json compiled_updater_settings();
// The values it is made of, defined apart from the rest (build_settings.cpp) so that a test build can
// compile the program with its own: the manifest's address and the signing key's public-key file
// in Base64.
const char* compiled_update_endpoint();
const char* compiled_update_pubkey();
// The certificate bundle the update client trusts; empty: the system's store.
std::string compiled_update_ca_bundle();
// The program's version as compiled: the package's version, except in the update test build's
// second program, which is the newer release it installs.
std::string compiled_program_version();

}  // namespace tormelbrook
