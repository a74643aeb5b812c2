/*
 * Tests the Linux display setup: the rendering choice over sample EGL extension lists, the
 * graphics probe without a display, the fontconfig file that binds the style sheet's leading
 * families to the interface font, and how set_for_own_start keeps its changes from programs this
 * one starts. The font tests load a written file into a fresh fontconfig configuration and resolve
 * families through it. Several tests set or unset process environment variables and leave them
 * changed.
 */
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <regex>

#include "font_aliases.hpp"
#include "graphics_probe.hpp"
#include "rendering_choice.hpp"
#include "startup_environment.hpp"
#include "test_files.hpp"

using namespace tormelbrook;
using namespace tormelbrook::linux_host;
using test_files::read_file;
using test_files::TemporaryFolder;

namespace {

// Of these sample lists only the first carries the software mark; the other two stand for hardware
// devices.
const std::string MESA_SOFTWARE = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
const std::string MESA_GPU = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
const std::string NVIDIA_GPU =
    "EGL_NV_device_cuda EGL_EXT_device_drm EGL_EXT_device_drm_render_node EGL_EXT_device_query_name";

// devices stays optional so that a row can state that EGL could not list any device.
struct RenderingCase {
  const char* name;
  std::optional<std::vector<std::string>> devices;
  Rendering expected;
};

// fontconfig as the web process sees it: a fresh configuration read from `file` alone.
struct LoadedConfiguration {
  // parsed is true only when the file loaded and its font set was built.
  explicit LoadedConfiguration(const std::filesystem::path& file) : config(FcConfigCreate()) {
    parsed = FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) &&
             FcConfigBuildFonts(config);
  }
  ~LoadedConfiguration() { FcConfigDestroy(config); }

  // The first family after the configuration's rules, and the family of the font it matches.
  std::pair<std::string, std::string> resolve(const std::string& family) const {
    // Substitution applies the file's rules first and fontconfig's defaults after them; the family
    // at index 0 afterwards is the one the rules put first.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcChar8* first = nullptr;
    FcPatternGetString(pattern, FC_FAMILY, 0, &first);
    // A missing family reads as an empty string, so the pair compares plainly.
    std::string configured = first ? reinterpret_cast<const char*>(first) : "";
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* matched = nullptr;
    if (match) FcPatternGetString(match, FC_FAMILY, 0, &matched);
    std::pair<std::string, std::string> answer{configured, matched ? reinterpret_cast<const char*>(matched) : ""};
    // The strings were copied into answer first, as first and matched point into the patterns
    // destroyed here.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return answer;
  }

  FcConfig* config;
  bool parsed = false;
};

// FcConfigFilename with nullptr gives the default configuration file's path, which the alias file
// is built around; the returned string must be freed with FcStrFree.
std::string system_configuration() {
  FcChar8* name = FcConfigFilename(nullptr);
  std::string path = reinterpret_cast<const char*>(name);
  FcStrFree(name);
  return path;
}

}  // namespace

// Edge cases of the table: an empty device list counts as all software, a device without
// extensions counts as hardware, and the mark only counts as a whole word.
TEST(RenderingChoice, SoftwareOnlyWhereEveryDeviceDrawsOnTheProcessor) {
  const std::vector<RenderingCase> cases = {
      {"EGL cannot list devices", std::nullopt, Rendering::Hardware},
      {"no device at all", std::vector<std::string>{}, Rendering::Software},
      {"Mesa's software device alone", std::vector<std::string>{MESA_SOFTWARE}, Rendering::Software},
      {"a GPU through Mesa", std::vector<std::string>{MESA_GPU}, Rendering::Hardware},
      {"a GPU through NVIDIA's driver", std::vector<std::string>{NVIDIA_GPU}, Rendering::Hardware},
      {"a GPU beside the software device", std::vector<std::string>{MESA_GPU, MESA_SOFTWARE}, Rendering::Hardware},
      {"a device without extensions", std::vector<std::string>{""}, Rendering::Hardware},
      {"a longer name is not the software mark", std::vector<std::string>{"EGL_MESA_device_software2"},
       Rendering::Hardware},
  };
  // The case name goes into the failure message to tell the rows apart.
  for (const auto& c : cases) {
    EXPECT_EQ(choose_rendering(GraphicsReport{c.devices}), c.expected) << c.name;
  }
}

// Both display variables are unset, so the probe must list at least one device without any window
// system.
TEST(RenderingChoice, TheProbeListsDevicesWithoutADisplay) {
  g_unsetenv("DISPLAY");
  g_unsetenv("WAYLAND_DISPLAY");
  const GraphicsReport report = probe_graphics();
  ASSERT_TRUE(report.device_extensions.has_value());
  EXPECT_FALSE(report.device_extensions->empty());
}

TEST(FontAliases, BindTheStyleSheetsLeadingFamiliesToTheInterfaceFont) {
  // The family fontconfig actually draws for "Sans" on this machine serves as the target.
  const auto target = drawn_family("Sans");
  ASSERT_TRUE(target.has_value());
  // Ampersand, angle brackets and quotes must be escaped in the written file, or parsed is false.
  const std::string odd = "Odd & <Family> \"One\"";
  TemporaryFolder folder;
  const auto file = folder.write("fonts.conf", font_alias_configuration(system_configuration(),
                                                                        {"Segoe UI Variable", "Segoe UI", odd}, *target));
  const LoadedConfiguration loaded(file);
  ASSERT_TRUE(loaded.parsed) << read_file(file);
  // The web process takes a family only when the first family after the rules is the one it gets.
  for (const std::string& family : {std::string("Segoe UI Variable"), std::string("Segoe UI"), odd}) {
    // Both the first family after the rules and the family of the matched font must be the target.
    EXPECT_EQ(loaded.resolve(family), std::make_pair(*target, *target)) << family;
  }
  // The system's own configuration still holds: an installed family draws as itself.
  EXPECT_EQ(loaded.resolve("DejaVu Sans Mono").second, "DejaVu Sans Mono");
}

// Relies on the DejaVu fonts being installed on the test machine.
TEST(FontAliases, OnlyFamiliesWithoutAFontAreMissing) {
  EXPECT_EQ(missing_font_families({"DejaVu Sans", "Nowhere Installed Sans", "DejaVu Sans Mono"}),
            std::vector<std::string>{"Nowhere Installed Sans"});
}

// The file exists once reserved and must load before any alias is written.
TEST(FontAliases, TheWebProcessReadsTheSystemConfigurationUntilTheAliasesAreWritten) {
  TemporaryFolder folder;
  const auto reserved = reserve_font_aliases(folder.path() / "runtime");
  ASSERT_TRUE(reserved.has_value()) << "the test machine has no font of the style sheet's leading families";
  EXPECT_EQ(reserved->missing_families, missing_font_families(STYLE_SHEET_LEADING_FAMILIES));
  {
    const LoadedConfiguration before(reserved->file);
    ASSERT_TRUE(before.parsed);
    // Before the write, "Segoe UI" must not resolve to the target, so the binding comes from
    // write_font_aliases alone.
    EXPECT_NE(before.resolve("Segoe UI").first, *drawn_family("Sans"));
  }
  ASSERT_TRUE(write_font_aliases(*reserved, "Sans"));
  const LoadedConfiguration after(reserved->file);
  ASSERT_TRUE(after.parsed);
  EXPECT_EQ(after.resolve("Segoe UI").first, *drawn_family("Sans"));

  // A restarted program inherits FONTCONFIG_FILE pointing at its own file: it must not include itself.
  g_setenv("FONTCONFIG_FILE", reserved->file.c_str(), TRUE);
  // With FONTCONFIG_FILE naming the alias file, reserving again must still name a different system
  // configuration, and the new file must load.
  const auto again = reserve_font_aliases(folder.path() / "runtime");
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->system_configuration, again->file.string());
  EXPECT_TRUE(LoadedConfiguration(again->file).parsed);
}

// The style sheet's font list is the other half of the aliases: the families in front of the
// first generic one are the ones the web process searches for before it settles.
TEST(FontAliases, CoverTheFamiliesTheStyleSheetNamesFirst) {
  // TORMELBROOK_STYLE_TOKENS is the path of the style tokens file that read_file opens.
  const std::string tokens = read_file(TORMELBROOK_STYLE_TOKENS);
  std::smatch list;
  ASSERT_TRUE(std::regex_search(tokens, list, std::regex("--font-family:\\s*([^;]*);")));
  std::vector<std::string> leading;
  const std::string text = list[1];
  // Each item is a quoted name, held in group 2 without its quotes, or an unquoted run, followed
  // by a comma or the end. Example: "Segoe UI", Arial, sans-serif gives Segoe UI, then stops at
  // Arial.
  const std::regex item("\\s*(\"([^\"]*)\"|[^,\\s]+)\\s*(,|$)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
    if (!(*it)[2].matched) break;  // the first unquoted name is a generic family or a keyword
    leading.push_back((*it)[2]);
  }
  EXPECT_EQ(leading, STYLE_SHEET_LEADING_FAMILIES);
}

// Covers the three cases of set_for_own_start: absent and set, present and kept, present and
// replaced; started programs must miss the first and see the user's value for the other two.
TEST(StartupEnvironment, OtherProgramsGetTheVariablesAsTheyWereBefore) {
  g_unsetenv("TORMELBROOK_TEST_ABSENT");
  g_setenv("TORMELBROOK_TEST_KEPT", "the user's", TRUE);
  g_setenv("TORMELBROOK_TEST_REPLACED", "the user's", TRUE);
  set_for_own_start("TORMELBROOK_TEST_ABSENT", "ours", false);
  set_for_own_start("TORMELBROOK_TEST_KEPT", "ours", false);
  set_for_own_start("TORMELBROOK_TEST_REPLACED", "ours", true);
  EXPECT_STREQ(g_getenv("TORMELBROOK_TEST_ABSENT"), "ours");
  EXPECT_STREQ(g_getenv("TORMELBROOK_TEST_KEPT"), "the user's");
  EXPECT_STREQ(g_getenv("TORMELBROOK_TEST_REPLACED"), "ours");

  // The array is a copy to free with g_strfreev; the process's own environment keeps our values,
  // and untouched variables such as HOME pass through unchanged.
  gchar** others = environment_for_other_programs();
  EXPECT_EQ(g_environ_getenv(others, "TORMELBROOK_TEST_ABSENT"), nullptr);
  EXPECT_STREQ(g_environ_getenv(others, "TORMELBROOK_TEST_KEPT"), "the user's");
  EXPECT_STREQ(g_environ_getenv(others, "TORMELBROOK_TEST_REPLACED"), "the user's");
  EXPECT_STREQ(g_environ_getenv(others, "HOME"), g_getenv("HOME"));
  g_strfreev(others);
}
