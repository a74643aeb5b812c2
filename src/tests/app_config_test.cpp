/*
 * Checks the compiled application config against fixed expectations. These cover the identity and
 * main window values, the single updater plugin entry, bundle files existing in the project
 * directory, and icon sizes read from PNG and ICO headers. The tests also check that no framework
 * command is granted to the page and what JSON desktop_app_info reports. The updater_configured
 * cases fix when an updater counts as configured: only a string pubkey containing a character
 * outside the Unicode White_Space set.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>

#include "lib/app_config.hpp"
#include "lib/app_info.hpp"
#include "tests/test_files.hpp"

using namespace tormelbrook;
using nlohmann::json;

TEST(AppConfig, HoldsTheCompiledValues) {
  AssetTable assets{};
  CompiledAppConfig config = create_app_config(assets);
  EXPECT_EQ(config.identity.productName, "Tormelbrook PDF");
  EXPECT_EQ(config.identity.version, "0.3.9");
  ASSERT_EQ(config.mainWindow.windows.size(), 1u);
  const WindowDefinition& main = config.mainWindow.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Tormelbrook PDF");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1240.0, 820.0));
  EXPECT_EQ(std::make_pair(main.minWidth, main.minHeight), std::make_pair(420.0, 540.0));
  // The config keeps the address of the given table, so the pointer must equal the local one.
  EXPECT_EQ(config.assets, &assets);

  ASSERT_EQ(config.pluginSettings.size(), 1u);
  const json& updater = config.pluginSettings.at("updater");
  EXPECT_EQ(updater["endpoints"], json::array({TORMELBROOK_UPDATE_ENDPOINT}));
  EXPECT_EQ(updater["pubkey"], TORMELBROOK_UPDATE_PUBKEY);
  EXPECT_EQ(updater["windows"]["installMode"], "passive");
  EXPECT_EQ(updater["requireSignedVersion"], true);
  EXPECT_EQ(config.bundle.resources, std::vector<std::string>{"NUTZUNGSBEDINGUNGEN.txt"});
}

namespace {

// Reads four bytes from at as an unsigned big-endian number; bytes 00 00 01 00 give 256. at()
// throws when fewer than four bytes remain.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// Width and height of a PNG image, from its header; nothing when it is no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(const std::string& bytes) {
  // Requires the PNG signature and the IHDR chunk type at offset 12. Width and height are read at
  // offsets 16 and 20, so 24 bytes is the least that can be measured.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  return std::make_pair(big_endian(bytes, 16), big_endian(bytes, 20));
}

}  // namespace

TEST(AppConfig, EveryFileOfTheBundleSettingsIsThere) {
  // Resource and icon names are relative to the directory given by this compile-time macro.
  const std::filesystem::path project = TORMELBROOK_PROJECT_DIR;
  CompiledAppConfig config = create_app_config(AssetTable{});
  for (const std::string& name : config.bundle.resources) {
    EXPECT_FALSE(test_files::read_file(project / name).empty()) << name;
  }
  // Each icon has the size its name says (@2x: twice as many pixels).
  const std::map<std::string, std::uint32_t> sizes = {
      {"icons/32x32.png", 32}, {"icons/128x128.png", 128}, {"icons/128x128@2x.png", 256}, {"icons/icon.png", 512}};
  for (const std::string& name : config.bundle.icons) {
    const std::string bytes = test_files::read_file(project / name);
    // The ICO is read like the other icons, but it is measured by the directory walk below instead
    // of as a PNG.
    if (name == "icons/icon.ico") continue;
    ASSERT_TRUE(sizes.count(name)) << name;
    EXPECT_EQ(png_size(bytes), std::make_pair(sizes.at(name), sizes.at(name))) << name;
  }
  // The Windows icon holds five images of 16 to 256 pixels, each a PNG of 32 bits a pixel.
  const std::string ico = test_files::read_file(project / "icons/icon.ico");
  // The six-byte header and five 16-byte directory entries (86 bytes) must fit before any entry is
  // read.
  ASSERT_GE(ico.size(), 6u + 5 * 16);
  EXPECT_EQ(ico.substr(0, 6), std::string("\0\0\1\0\5\0", 6));
  const std::uint32_t expected[] = {16, 32, 48, 64, 256};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // Little-endian read of width bytes, least significant first; the bytes 40 01 00 00 give
    // 0x140, which is 320.
    const auto little = [&](std::size_t at, std::size_t width) {
      std::uint32_t value = 0;
      for (std::size_t b = width; b > 0; --b) value = (value << 8) | static_cast<unsigned char>(ico[at + b - 1]);
      return value;
    };
    // An ICO width byte of 0 means 256, so 0 is compared as 256.
    EXPECT_EQ(little(entry, 1) == 0 ? 256u : little(entry, 1), expected[i]);
    // Within a directory entry, offset 6 holds bits per pixel, 8 the image's byte length and 12
    // its start in the file.
    EXPECT_EQ(little(entry + 6, 2), 32u);
    const std::uint32_t length = little(entry + 8, 4);
    const std::uint32_t offset = little(entry + 12, 4);
    // The sum is widened to 64 bits so offset plus length cannot wrap before the bound check,
    // which keeps the substr below inside the file.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size());
    EXPECT_EQ(png_size(ico.substr(offset, length)), std::make_pair(expected[i], expected[i])) << "image " << i;
  }
}

TEST(AppConfig, GrantsThePageNoCommandOfTheFrameworkOrItsComponents) {
  CompiledAppConfig config = create_app_config(AssetTable{});
  for (std::string command : {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|exit",
                              "plugin:process|restart", "plugin:window|close", "plugin:app|version"}) {
    // Each listed plugin command must be refused for the window labelled main.
    EXPECT_FALSE(config.permissions.allows("main", command)) << command;
  }
}

TEST(AppInfo, ReportsVersionDistributionUpdaterAndEndpoint) {
  CompiledAppConfig config = create_app_config(AssetTable{});
  EXPECT_EQ(desktop_app_info(config),
            R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true,)"
            R"("updateEndpoint":")" TORMELBROOK_UPDATE_ENDPOINT R"("})");
  // A copy the system's package tools update says so, and the page offers no update.
  EXPECT_EQ(json::parse(desktop_app_info(config, UpdateChannel::system_packages))["distribution"], "system-packages");
  // A version with pre-release and build parts passes through unchanged. With no plugin settings,
  // the updater is not configured and the endpoint is null.
  config.identity.version = "1.2.3-beta.1+build.5";
  config.pluginSettings.clear();
  EXPECT_EQ(desktop_app_info(config),
            R"({"version":"1.2.3-beta.1+build.5","distribution":"desktop","updaterConfigured":false,"updateEndpoint":null})");
}

TEST(AppInfo, UpdaterConfiguredNeedsAPubkeyThatIsNotBlank) {
  struct Case {
    std::optional<json> updater;  // nothing: no "updater" entry at all
    bool configured;
  };
  // The settings map is built afresh for each case. nullopt leaves out the updater key entirely;
  // every other case stores its JSON value under that key.
  for (const auto& [updater, configured] : std::vector<Case>{
           {std::nullopt, false},
           {json(nullptr), false},
           {json("pubkey"), false},
           {json::array({"pubkey"}), false},
           {json(5), false},
           {json::object(), false},
           {json{{"endpoints", {"https://x.example/latest.json"}}}, false},
           {json{{"pubkey", nullptr}}, false},
           {json{{"pubkey", 12}}, false},
           {json{{"pubkey", true}}, false},
           {json{{"pubkey", json::array()}}, false},
           {json{{"pubkey", json::object()}}, false},
           {json{{"pubkey", ""}}, false},
           {json{{"pubkey", " \t\r\n\v\f"}}, false},
           {json{{"pubkey", "\u00a0"}}, false},
           {json{{"pubkey", "\u3000"}}, false},
           {json{{"pubkey", "\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f"}}, false},
           {json{{"pubkey", "\u200b"}}, true},  // zero width space is no White_Space
           {json{{"pubkey", "  RWQ…key  \n"}}, true},
           {json{{"pubkey", "k"}}, true},
           {json{{"pubkey", "k"}, {"endpoints", json::array()}}, true},
       }) {
    std::map<std::string, json> settings;
    if (updater) settings.emplace("updater", *updater);
    EXPECT_EQ(updater_configured(settings), configured) << (updater ? updater->dump() : "none");
  }
  // Keys are matched case-sensitively, so a capitalized name is not the updater entry.
  EXPECT_FALSE(updater_configured({{"Updater", json{{"pubkey", "k"}}}}));
}
