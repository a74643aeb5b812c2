/*
 * Turns a parsed JSON release manifest into a ReleaseManifest, checking each field's type and
 * format and failing on the first fault with a message that names the field. The version goes
 * through strip_leading_v and parse_semantic_version, pub_date through the RFC 3339 parser, and
 * download addresses through parse_absolute_url. A manifest holds either a map of per-platform
 * entries or one flat entry. platform_keys builds the keys to look for from OS, architecture and
 * installer kind, and choose_platform_entry answers the first of those keys that the manifest has.
 */
#include "lib/update/release_manifest.hpp"

#include <nlohmann/json.hpp>

#include "lib/update/url.hpp"

namespace tormelbrook::update {
namespace {

using json = nlohmann::json;

// A key that is absent or null counts as not given.
const json* optional_member(const json& object, const char* name) {
  auto it = object.find(name);
  // Treating null like absence lets a manifest write "notes": null and still count as having no
  // notes.
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

Expected<std::optional<std::string>> optional_text(const json& object, const char* name) {
  const json* value = optional_member(object, name);
  if (value == nullptr) return std::optional<std::string>();
  // A present value of any other type, such as a number, fails rather than being converted to
  // text.
  if (!value->is_string()) return Failure{std::string("`") + name + "` must be a string"};
  return std::optional<std::string>(value->get<std::string>());
}

Expected<std::optional<std::string>> optional_url(const json& object, const char* name) {
  auto text = optional_text(object, name);
  // Only a present string is checked as a URL; an absent field, or a failure from optional_text,
  // passes through unchanged.
  if (text && *text && !parse_absolute_url(**text)) {
    return Failure{std::string("`") + name + "` is not a valid URL"};
  }
  return text;
}

Expected<PlatformEntry> read_platform_entry(const std::string& key, const json& value) {
  if (!value.is_object()) return Failure{"platform `" + key + "` must be an object"};
  auto url = value.find("url");
  auto signature = value.find("signature");
  // Both url and signature are required for every platform; one bad platform fails the whole
  // manifest, not just that entry.
  if (url == value.end() || !url->is_string()) return Failure{"platform `" + key + "` needs a `url` string"};
  if (!parse_absolute_url(url->get<std::string>())) return Failure{"platform `" + key + "` has no valid `url`"};
  if (signature == value.end() || !signature->is_string()) return Failure{"platform `" + key + "` needs a `signature` string"};
  return PlatformEntry{url->get<std::string>(), signature->get<std::string>()};
}

}  // namespace

Expected<ReleaseManifest> read_release_manifest(const json& document) {
  if (!document.is_object()) return Failure{"the release manifest must be an object"};
  ReleaseManifest manifest;

  auto version = document.find("version");
  auto name = document.find("name");
  // "name" is accepted in place of "version", but a manifest that has both is refused rather than
  // one of them being picked.
  if (version != document.end() && name != document.end()) return Failure{"duplicate field `version`"};
  if (version == document.end()) version = name;
  if (version == document.end()) return Failure{"missing field `version`"};
  if (!version->is_string()) return Failure{"`version` must be a string"};
  // Example: "v1.4.0-beta.2" loses its "v" and parses to 1.4.0 with pre-release identifiers
  // ["beta", "2"].
  auto parsed = parse_semantic_version(strip_leading_v(version->get_ref<const std::string&>()));
  if (!parsed) return Failure{"`version` is not a semantic version"};
  manifest.version = std::move(*parsed);

  auto notes = optional_text(document, "notes");
  if (!notes) return Failure{notes.error()};
  manifest.notes = std::move(*notes);

  auto pub_date = optional_text(document, "pub_date");
  if (!pub_date) return Failure{pub_date.error()};
  if (*pub_date) {
    manifest.pub_date = parse_rfc3339_date_time(**pub_date);
    // A pub_date that is a string but no valid date and time fails the manifest rather than being
    // dropped.
    if (!manifest.pub_date) return Failure{"`pub_date` is not an RFC 3339 date and time"};
  }

  // The top-level download must be well-formed even when the per-platform form is used.
  auto url = optional_url(document, "url");
  if (!url) return Failure{url.error()};
  auto signature = optional_text(document, "signature");
  if (!signature) return Failure{signature.error()};

  if (const json* platforms = optional_member(document, "platforms")) {
    if (!platforms->is_object()) return Failure{"`platforms` must be an object"};
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, value] : platforms->items()) {
      auto entry = read_platform_entry(key, value);
      if (!entry) return Failure{entry.error()};
      entries.emplace(key, std::move(*entry));
    }
    manifest.platforms = std::move(entries);
  } else {
    // Without platforms the top-level url and signature become required; with platforms they are
    // only checked above and not kept.
    if (!*url) return Failure{"missing field `url`"};
    if (!*signature) return Failure{"missing field `signature`"};
    manifest.flat = PlatformEntry{std::move(**url), std::move(**signature)};
  }
  return manifest;
}

std::string_view bundle_type_text(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::Deb: return "deb";
    case InstallerKind::Rpm: return "rpm";
    case InstallerKind::AppImage: return "appimage";
    case InstallerKind::Msi: return "msi";
    case InstallerKind::Nsis: return "nsis";
    case InstallerKind::Pacman:
    case InstallerKind::Unknown: break;
  }
  // Pacman and Unknown fall through the switch and also give "unknown".
  return "unknown";
}

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, InstallerKind kind) {
  std::string base = std::string(os) + '-' + std::string(arch);
  std::vector<std::string> keys;
  // Example: os "linux", arch "x86_64" and Deb give {"linux-x86_64-deb", "linux-x86_64"}; Pacman
  // gives only {"linux-x86_64"}, since that kind gets no suffix.
  if (kind != InstallerKind::Pacman && kind != InstallerKind::Unknown) {
    keys.push_back(base + '-' + std::string(bundle_type_text(kind)));
  }
  keys.push_back(base);
  return keys;
}

std::optional<PlatformEntry> choose_platform_entry(const ReleaseManifest& manifest, const std::vector<std::string>& keys) {
  // With no platform map the flat entry is answered whatever the keys are; for a manifest from
  // read_release_manifest it is then always set.
  if (!manifest.platforms) return manifest.flat;
  for (const std::string& key : keys) {
    // Keys are tried in order, so the suffixed key wins over the bare "<os>-<arch>" when both are
    // present; no match gives nothing.
    if (auto it = manifest.platforms->find(key); it != manifest.platforms->end()) return it->second;
  }
  return std::nullopt;
}

}  // namespace tormelbrook::update
