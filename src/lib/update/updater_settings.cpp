/*
 * Turns the JSON updater settings into an UpdaterSettings value, stopping at the first broken rule
 * with a Failure that names the field. Each field is looked up under its camel-case name and, for
 * most, a hyphenated alias through member, which refuses a key given both ways. The five boolean
 * flags are read first, then the required pubkey, the optional windows section and the endpoint
 * list, whose https check depends on a flag already read. Absent optional fields keep the defaults
 * of a fresh UpdaterSettings.
 */
#include "lib/update/updater_settings.hpp"

#include <nlohmann/json.hpp>

#include <optional>

namespace tormelbrook::update {
namespace {

using json = nlohmann::json;

// The member under `name` or its alias, null when neither is there; both is an error.
Expected<const json*> member(const json& object, const char* name, const char* alias) {
  const json* found = nullptr;
  if (auto it = object.find(name); it != object.end()) found = &*it;
  if (alias != nullptr) {
    if (auto it = object.find(alias); it != object.end()) {
      // The alias is looked up after the name, so both spellings are seen: {"allowDowngrades":
      // true, "allow-downgrades": true} fails with "duplicate field `allowDowngrades`".
      if (found != nullptr) return Failure{std::string("duplicate field `") + name + "`"};
      found = &*it;
    }
  }
  return found;
}

Expected<bool> read_flag(const json& object, const char* name, const char* alias) {
  auto found = member(object, name, alias);
  if (!found) return Failure{found.error()};
  // An absent flag reads as false, the same as the field's default.
  if ((*found) == nullptr) return false;
  // A JSON null counts as present here and is refused, unlike an absent key.
  if (!(*found)->is_boolean()) return Failure{std::string("`") + name + "` must be a boolean"};
  return (*found)->get<bool>();
}

Expected<std::vector<std::string>> read_texts(const json& value, const char* name) {
  if (!value.is_array()) return Failure{std::string("`") + name + "` must be a list"};
  std::vector<std::string> texts;
  for (const json& entry : value) {
    // One non-string entry rejects the whole list; an empty list is accepted and gives no texts.
    if (!entry.is_string()) return Failure{std::string("`") + name + "` must hold only strings"};
    texts.push_back(entry.get<std::string>());
  }
  return texts;
}

Expected<bool> read_windows_section(const json& windows, UpdaterSettings& settings) {
  if (!windows.is_object()) return Failure{"`windows` must be an object"};
  auto mode = member(windows, "installMode", "install-mode");
  if (!mode) return Failure{mode.error()};
  if ((*mode) != nullptr) {
    const json& text = *(*mode);
    // A JSON value compared with a string is unequal when it is not a string, so "installMode": 1
    // gets the same error as an unknown text.
    if (text == "basicUi") {
      settings.install_mode = InstallMode::BasicUi;
    } else if (text == "quiet") {
      settings.install_mode = InstallMode::Quiet;
    } else if (text == "passive") {
      settings.install_mode = InstallMode::Passive;
    } else {
      return Failure{"`installMode` must be \"basicUi\", \"quiet\" or \"passive\""};
    }
  }
  auto args = member(windows, "installerArgs", "installer-args");
  if (!args) return Failure{args.error()};
  if ((*args) != nullptr) {
    auto texts = read_texts(*(*args), "installerArgs");
    if (!texts) return Failure{texts.error()};
    // The list from the settings replaces the field rather than adding to it.
    settings.installer_args = std::move(*texts);
  }
  return true;
}

}  // namespace

Expected<UpdaterSettings> read_updater_settings(const json& object) {
  if (!object.is_object()) return Failure{"the updater settings must be an object"};
  UpdaterSettings settings;

  struct Flag {
    const char* name;
    const char* alias;
    bool UpdaterSettings::*field;
  };
  // dangerousInsecureTransportProtocol is read in this loop, before the endpoints, because the
  // https check below consults it.
  static constexpr Flag flags[] = {
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       &UpdaterSettings::dangerous_insecure_transport_protocol},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs", &UpdaterSettings::dangerous_accept_invalid_certs},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       &UpdaterSettings::dangerous_accept_invalid_hostnames},
      {"requireSignedVersion", "require-signed-version", &UpdaterSettings::require_signed_version},
      {"allowDowngrades", "allow-downgrades", &UpdaterSettings::allow_downgrades},
  };
  for (const Flag& flag : flags) {
    auto value = read_flag(object, flag.name, flag.alias);
    if (!value) return Failure{value.error()};
    settings.*flag.field = (*value);
  }

  // pubkey has no alias and no default; only its type is checked here.
  auto pubkey = object.find("pubkey");
  if (pubkey == object.end()) return Failure{"missing field `pubkey`"};
  if (!pubkey->is_string()) return Failure{"`pubkey` must be a string"};
  settings.pubkey = pubkey->get<std::string>();

  // A null windows value counts as absent, which the other fields do not allow.
  if (auto windows = object.find("windows"); windows != object.end() && !windows->is_null()) {
    auto read = read_windows_section(*windows, settings);
    if (!read) return Failure{read.error()};
  }

  if (auto endpoints = object.find("endpoints"); endpoints != object.end()) {
    auto texts = read_texts(*endpoints, "endpoints");
    if (!texts) return Failure{texts.error()};
    for (const std::string& text : (*texts)) {
      auto url = parse_absolute_url(text);
      if (!url) return Failure{"endpoint `" + text + "` is not a valid URL"};
      if (url->scheme != "https" && !settings.dangerous_insecure_transport_protocol) {
        return Failure{"endpoint `" + text + "` does not use https"};
      }
      // Endpoints keep the list's order, and duplicates are kept.
      settings.endpoints.push_back(std::move(*url));
    }
  }
  return settings;
}

}  // namespace tormelbrook::update
