#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tormelbrook::linux_host {

// The style sheet's font list begins with families made for other systems. For each one
// fontconfig has no font for, the web process searches every font of the system, for every text
// style, before it tries the next family; bound to the system's UI font they resolve at once.
inline const std::vector<std::string> STYLE_SHEET_LEADING_FAMILIES = {"Segoe UI Variable", "Segoe UI"};

// A fontconfig configuration: the system's own (the file `included`), then each of `families`
// bound strongly to `ui_family`.
std::string font_alias_configuration(const std::string& included, const std::vector<std::string>& families,
                                     const std::string& ui_family);

// Of `families`, those no installed font carries.
std::vector<std::string> missing_font_families(const std::vector<std::string>& families);

// The family fontconfig draws `family` with ("Sans" may be drawn with "DejaVu Sans").
std::optional<std::string> drawn_family(const std::string& family);

// Our own fontconfig configuration, read by the processes started after it is written (the web
// process); the style sheet stays as it is.
struct FontAliases {
  std::filesystem::path file;
  std::string system_configuration;
  std::vector<std::string> missing_families;
};

// When leading families are missing, writes the system's configuration alone into `folder`, for
// FONTCONFIG_FILE to point at before other threads run. Nothing when none is missing.
std::optional<FontAliases> reserve_font_aliases(const std::filesystem::path& folder);

// Before the web process starts: binds the missing families to the family `ui_family` is drawn
// with. The file is replaced whole, so a reader sees either version.
bool write_font_aliases(const FontAliases& aliases, const std::string& ui_family);

}  // namespace tormelbrook::linux_host
