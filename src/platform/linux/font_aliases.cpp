/*
 * Lets the web process resolve style-sheet font families that no installed font carries, by
 * pointing it at this program's own fontconfig file. reserve_font_aliases runs first: it finds the
 * missing families and the system configuration, and writes a file that only includes the system
 * one. write_font_aliases later replaces that file with the same include plus one alias for each
 * missing family, bound to the family that actually draws the UI font. Both writes go through
 * replace_file, and every text put into the XML passes through xml_text.
 */
#include "font_aliases.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <memory>

namespace tormelbrook::linux_host {

namespace {

// Escapes the five XML special characters, so "A&B" becomes "A&amp;B".
std::string xml_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The configuration fontconfig reads when nobody points it elsewhere (or where FONTCONFIG_FILE
// already points).
std::optional<std::string> system_configuration_file() {
  // The name comes from fontconfig's own lookup and is freed with FcStrFree once copied.
  FcChar8* name = FcConfigFilename(nullptr);
  if (!name) return std::nullopt;
  std::string path(reinterpret_cast<const char*>(name));
  FcStrFree(name);
  return path;
}

// Written under a temporary name, then renamed over the old file: no reader sees half a file. Not
// synced to the disk: the file is made anew at every start, and a sync can stall the start for long.
bool replace_file(const std::filesystem::path& file, const std::string& text) {
  return g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

}  // namespace

std::string font_alias_configuration(const std::string& included, const std::vector<std::string>& families,
                                     const std::string& ui_family) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      "  <include>" + xml_text(included) + "</include>\n";
  for (const std::string& family : families) {
    // With families {"Segoe UI"} and ui_family "Cantarell", this adds one alias line that prefers
    // Cantarell for Segoe UI.
    text += "  <alias binding=\"same\"><family>" + xml_text(family) + "</family><prefer><family>" + xml_text(ui_family) +
            "</family></prefer></alias>\n";
  }
  return text + "</fontconfig>\n";
}

std::vector<std::string> missing_font_families(const std::vector<std::string>& families) {
  std::vector<std::string> missing;
  for (const std::string& family : families) {
    Pattern pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    // A family counts as missing when the listing fails or finds no font; FcFontList with a null
    // configuration uses the current one.
    if (!fonts || fonts->nfont == 0) missing.push_back(family);
    if (fonts) FcFontSetDestroy(fonts);
  }
  return missing;
}

std::optional<std::string> drawn_family(const std::string& family) {
  Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
  if (!pattern) return std::nullopt;
  // These are the same substitutions fontconfig applies before matching, so the answer is the
  // family that a request for `family` actually ends with.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* name = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(name));
}

std::optional<FontAliases> reserve_font_aliases(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "fonts.conf";
  // A restarted program inherits our own setting: it must not include itself.
  if (const char* inherited = g_getenv("FONTCONFIG_FILE"); inherited && file == inherited) g_unsetenv("FONTCONFIG_FILE");
  FontAliases aliases{file, "", missing_font_families(STYLE_SHEET_LEADING_FAMILIES)};
  // This runs after the unset above, so fontconfig names the system file and not our own.
  const auto system = system_configuration_file();
  // Nothing is written when every leading family is installed or fontconfig names no file;
  // prepare_display then sets no FONTCONFIG_FILE.
  if (aliases.missing_families.empty() || !system) return std::nullopt;
  aliases.system_configuration = *system;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 ||
      !replace_file(aliases.file, font_alias_configuration(*system, {}, ""))) {
    return std::nullopt;
  }
  return aliases;
}

bool write_font_aliases(const FontAliases& aliases, const std::string& ui_family) {
  const auto drawn = drawn_family(ui_family);
  // When the UI family cannot be matched, nothing is written and the file keeps its system-only
  // content.
  return drawn && replace_file(aliases.file, font_alias_configuration(aliases.system_configuration,
                                                                      aliases.missing_families, *drawn));
}

}  // namespace tormelbrook::linux_host
