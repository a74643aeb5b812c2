/*
 * Tests read_updater_settings, which turns the updater's JSON settings into an UpdaterSettings
 * value or an error text. It covers the defaults of the compiled form, each validation rule case
 * by case, and that every optional key is read under both its camel-case name and its dashed
 * alias.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/update/updater_settings.hpp"

using namespace tormelbrook::update;
using json = nlohmann::json;

namespace {

const char* const ENDPOINT = "https://www.tormelbrook.example/updates/tormelbrook-pdf/latest.json";

}  // namespace

TEST(UpdaterSettings, ReadsTheCompiledForm) {
  // Only endpoints, pubkey and windows.installMode are given. Every switch that is not named
  // defaults to false, and installer_args defaults to empty.
  auto settings = read_updater_settings(
      json{{"endpoints", {ENDPOINT}}, {"pubkey", "a2V5"}, {"windows", {{"installMode", "passive"}}}});
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->endpoints.size(), 1u);
  // Each endpoint keeps its original text, which is what later placeholder filling and the fake
  // client's URL lookup work from.
  EXPECT_EQ(settings->endpoints[0].text, ENDPOINT);
  EXPECT_EQ(settings->pubkey, "a2V5");
  EXPECT_EQ(settings->install_mode, InstallMode::Passive);
  EXPECT_TRUE(settings->installer_args.empty());
  EXPECT_FALSE(settings->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(settings->dangerous_accept_invalid_certs);
  EXPECT_FALSE(settings->dangerous_accept_invalid_hostnames);
  EXPECT_FALSE(settings->require_signed_version);
  EXPECT_FALSE(settings->allow_downgrades);
}

TEST(UpdaterSettings, AppliesItsRules) {
  struct Case {
    const char* name;
    json settings;
    bool valid;
  };
  // pubkey must be present and a string, but it may be empty. endpoints may be missing or empty,
  // but when given it must be a list of URLs using https, unless
  // dangerousInsecureTransportProtocol or its alias is true. Every endpoint is checked, not only
  // the first. installMode must be one of three names in exact case. windows may be null or an
  // object, and installerArgs must hold strings. Switches must be booleans, and a name given
  // together with its alias fails. Unknown keys are ignored at both levels, and the top level must
  // be an object.
  const Case cases[] = {
      {"no pubkey", json{{"endpoints", {ENDPOINT}}}, false},
      {"empty pubkey", json{{"endpoints", {ENDPOINT}}, {"pubkey", ""}}, true},
      {"pubkey not a string", json{{"endpoints", {ENDPOINT}}, {"pubkey", 5}}, false},
      {"no endpoints", json{{"pubkey", "k"}}, true},
      {"empty endpoint list", json{{"endpoints", json::array()}, {"pubkey", "k"}}, true},
      {"endpoints not a list", json{{"endpoints", ENDPOINT}, {"pubkey", "k"}}, false},
      {"endpoint not a URL", json{{"endpoints", {"not a url"}}, {"pubkey", "k"}}, false},
      {"endpoint with http", json{{"endpoints", {"http://u.example/latest.json"}}, {"pubkey", "k"}}, false},
      {"http allowed by the switch",
       json{{"endpoints", {"http://u.example/latest.json"}}, {"pubkey", "k"}, {"dangerousInsecureTransportProtocol", true}},
       true},
      {"http allowed by the alias",
       json{{"endpoints", {"http://u.example/latest.json"}},
            {"pubkey", "k"},
            {"dangerous-insecure-transport-protocol", true}},
       true},
      {"second endpoint with http", json{{"endpoints", {ENDPOINT, "http://u.example/x"}}, {"pubkey", "k"}}, false},
      {"install mode basicUi", json{{"pubkey", "k"}, {"windows", {{"installMode", "basicUi"}}}}, true},
      {"install mode quiet by alias", json{{"pubkey", "k"}, {"windows", {{"install-mode", "quiet"}}}}, true},
      {"unknown install mode", json{{"pubkey", "k"}, {"windows", {{"installMode", "silent"}}}}, false},
      {"install mode in wrong case", json{{"pubkey", "k"}, {"windows", {{"installMode", "Passive"}}}}, false},
      {"windows not an object", json{{"pubkey", "k"}, {"windows", "passive"}}, false},
      {"windows null", json{{"pubkey", "k"}, {"windows", nullptr}}, true},
      {"installer args", json{{"pubkey", "k"}, {"windows", {{"installerArgs", {"/D=x"}}}}}, true},
      {"installer args not texts", json{{"pubkey", "k"}, {"windows", {{"installer-args", {1}}}}}, false},
      {"switch not a boolean", json{{"pubkey", "k"}, {"allowDowngrades", "yes"}}, false},
      {"name and alias both", json{{"pubkey", "k"}, {"allowDowngrades", true}, {"allow-downgrades", true}}, false},
      {"unknown keys ignored", json{{"pubkey", "k"}, {"colour", "blue"}, {"windows", {{"x", 1}}}}, true},
      {"not an object", json::array({"k"}), false},
  };
  for (const Case& c : cases) {
    auto settings = read_updater_settings(c.settings);
    // On failure the error text is appended, so a wrongly refused case shows its cause.
    EXPECT_EQ(static_cast<bool>(settings), c.valid) << c.name << (settings ? "" : ": " + settings.error());
  }
}

TEST(UpdaterSettings, ReadsEveryKeyByNameAndByAlias) {
  // Runs once with camel-case names and once with dashed aliases. Both runs must set every switch
  // to true, the mode to Quiet, and the arguments in their order, with the blank kept inside "b
  // c".
  for (bool alias : {false, true}) {
    // windows starts as an empty object, so the nested keys below are added to an object rather
    // than creating one.
    json settings = {{"pubkey", "k"}, {"windows", json::object()}};
    settings[alias ? "dangerous-accept-invalid-certs" : "dangerousAcceptInvalidCerts"] = true;
    settings[alias ? "dangerous-accept-invalid-hostnames" : "dangerousAcceptInvalidHostnames"] = true;
    settings[alias ? "require-signed-version" : "requireSignedVersion"] = true;
    settings[alias ? "allow-downgrades" : "allowDowngrades"] = true;
    settings["windows"][alias ? "install-mode" : "installMode"] = "quiet";
    settings["windows"][alias ? "installer-args" : "installerArgs"] = {"/a", "b c"};
    auto read = read_updater_settings(settings);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->dangerous_accept_invalid_certs);
    EXPECT_TRUE(read->dangerous_accept_invalid_hostnames);
    EXPECT_TRUE(read->require_signed_version);
    EXPECT_TRUE(read->allow_downgrades);
    EXPECT_EQ(read->install_mode, InstallMode::Quiet);
    EXPECT_EQ(read->installer_args, (std::vector<std::string>{"/a", "b c"}));
  }
}
