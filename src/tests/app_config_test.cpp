#include <gtest/gtest.h>

#include "lib/app_config.hpp"
#include "lib/app_info.hpp"

using namespace tormelbrook;
using nlohmann::json;

TEST(AppConfig, HoldsTheCompiledValues) {
  AssetTable assets{};
  CompiledAppConfig config = create_app_config(assets);
  EXPECT_EQ(config.identity.productName, "Tormelbrook PDF");
  EXPECT_EQ(config.identity.version, "0.3.9");
  EXPECT_EQ(config.identity.appIdentifier, "de.tormelbrook.pdf");
  ASSERT_EQ(config.mainWindow.windows.size(), 1u);
  const WindowDefinition& main = config.mainWindow.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Tormelbrook PDF");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1240.0, 820.0));
  EXPECT_EQ(std::make_pair(main.minWidth, main.minHeight), std::make_pair(420.0, 540.0));
  EXPECT_TRUE(main.center);
  EXPECT_FALSE(main.dragDropEnabled);
  EXPECT_FALSE(config.security.contentSecurityPolicy.has_value());
  EXPECT_EQ(config.assets, &assets);

  ASSERT_EQ(config.pluginSettings.size(), 1u);
  const json& updater = config.pluginSettings.at("updater");
  EXPECT_EQ(updater["endpoints"], json::array({TORMELBROOK_UPDATE_ENDPOINT}));
  EXPECT_EQ(updater["pubkey"], TORMELBROOK_UPDATE_PUBKEY);
  EXPECT_EQ(updater["windows"]["installMode"], "passive");
  EXPECT_EQ(updater["requireSignedVersion"], true);
  EXPECT_EQ(config.bundle.resources, std::vector<std::string>{"NUTZUNGSBEDINGUNGEN.txt"});
}

TEST(AppConfig, GrantsThePageNoCommandOfTheFrameworkOrItsComponents) {
  CompiledAppConfig config = create_app_config(AssetTable{});
  for (std::string command : {"plugin:updater|check", "plugin:updater|download_and_install", "plugin:process|exit",
                              "plugin:process|restart", "plugin:window|close", "plugin:app|version"}) {
    EXPECT_FALSE(config.permissions.allows("main", command)) << command;
  }
}

TEST(AppInfo, ReportsVersionDistributionAndUpdater) {
  CompiledAppConfig config = create_app_config(AssetTable{});
  EXPECT_EQ(desktop_app_info(config), R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true})");
  config.identity.version = "1.2.3-beta.1+build.5";
  config.pluginSettings.clear();
  EXPECT_EQ(desktop_app_info(config),
            R"({"version":"1.2.3-beta.1+build.5","distribution":"desktop","updaterConfigured":false})");
}

TEST(AppInfo, UpdaterConfiguredNeedsAPubkeyThatIsNotBlank) {
  struct Case {
    std::optional<json> updater;  // nothing: no "updater" entry at all
    bool configured;
  };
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
  EXPECT_FALSE(updater_configured({{"Updater", json{{"pubkey", "k"}}}}));
}
