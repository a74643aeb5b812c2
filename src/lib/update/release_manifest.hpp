#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_outcome.hpp"
#include "lib/update/rfc3339.hpp"
#include "lib/update/semantic_version.hpp"

namespace tormelbrook::update {

// One download of a release: where it lies and the Base64 text of its minisign signature.
struct PlatformEntry {
  std::string url;
  std::string signature;
};

// The JSON document the update source serves.
struct ReleaseManifest {
  SemanticVersion version;  // leading letters "v" already dropped
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  std::optional<std::map<std::string, PlatformEntry>> platforms;  // per-platform form when present
  std::optional<PlatformEntry> flat;                             // flat form when `platforms` is absent
};

Expected<ReleaseManifest> read_release_manifest(const nlohmann::json& document);

// The kind of package the running program was installed from.
enum class InstallerKind { Deb, Rpm, AppImage, Pacman, Msi, Nsis, Unknown };

// The text that stands for {{bundle_type}} in endpoint addresses.
std::string_view bundle_type_text(InstallerKind kind);

// Platform keys in lookup order: "<os>-<arch>-<suffix>" (when the kind has a suffix), then "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch, InstallerKind kind);

// The download for this platform: the flat entry, or the first platform key present.
std::optional<PlatformEntry> choose_platform_entry(const ReleaseManifest& manifest, const std::vector<std::string>& keys);

}  // namespace tormelbrook::update
