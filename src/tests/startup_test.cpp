/*
 * Tests the startup sequence: clearing stale webview data, finding the profile folder from
 * environment variables, and run, which clears the data, builds the app config and hands an
 * ApplicationBuilder to the framework. FakeEnvironment supplies the variables, and FakeFramework
 * replaces the framework's run with a lambda, so each test sees what run passes on and can build
 * the application itself. Build failures are checked for their exit code and message, and
 * run_on_own_thread for the stack and name of the thread it starts.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lib/system_calls.hpp"
#include "lib/windows/target.hpp"
#include "lib/startup.hpp"
#include "test_support.hpp"

using namespace tormelbrook;

namespace {

using fakes::FakeEnvironment;

class FakeFramework : public Framework {
 public:
  // Set by each test; run hands it the builder and config it was given, so the test can inspect
  // them or build the app.
  std::function<int(ApplicationBuilder&, CompiledAppConfig&)> behaviour;
  int run(ApplicationBuilder builder, CompiledAppConfig config) override { return behaviour(builder, config); }
};

}  // namespace

TEST(ClearStaleWebviewData, RemovesTheThreeFoldersOnlyWhenServiceWorkerIsThere) {
  struct Case {
    std::vector<std::string> present;
    std::vector<std::string> left;
  };
  // With "Service Worker" present, it, "Cache" and "Code Cache" go and "Local Storage" stays;
  // without it nothing is touched.
  const std::vector<std::string> names{"Service Worker", "Cache", "Code Cache", "Local Storage"};
  for (const auto& [present, left] : std::vector<Case>{
           {{"Service Worker", "Cache", "Code Cache", "Local Storage"}, {"Local Storage"}},
           {{"Service Worker"}, {}},
           {{"Cache", "Code Cache", "Local Storage"}, {"Cache", "Code Cache", "Local Storage"}},
           {{}, {}},
       }) {
    test_files::TemporaryFolder folder;
    auto profile = folder.path() / "de.tormelbrook.pdf" / "EBWebView" / "Default";
    // folder.file joins its name to the folder, hence the relative path; each entry gets a "data"
    // file so that it is a directory with content.
    for (const auto& name : present) folder.file(std::filesystem::relative(profile / name / "data", folder.path()), 3);
    FakeEnvironment environment;
    environment.values["LOCALAPPDATA"] = folder.path().string();
    clear_stale_webview_data(environment, windows_webview_profile("de.tormelbrook.pdf"));
    for (const auto& name : names) {
      bool expected = std::find(left.begin(), left.end(), name) != left.end();
      EXPECT_EQ(std::filesystem::exists(profile / name), expected) << name;
    }
  }
}

TEST(ClearStaleWebviewData, AMarkerThatIsAFileCountsToo) {
  test_files::TemporaryFolder folder;
  auto profile = folder.path() / "de.tormelbrook.pdf" / "EBWebView" / "Default";
  // "Service Worker" is a plain file here, yet it still counts as the marker and goes, along with
  // Code Cache's nested content.
  folder.file("de.tormelbrook.pdf/EBWebView/Default/Service Worker", 1);
  folder.file("de.tormelbrook.pdf/EBWebView/Default/Code Cache/js/x", 1);
  FakeEnvironment environment;
  environment.values["LOCALAPPDATA"] = folder.path().string();
  clear_stale_webview_data(environment, windows_webview_profile("de.tormelbrook.pdf"));
  EXPECT_FALSE(std::filesystem::exists(profile / "Service Worker"));
  EXPECT_FALSE(std::filesystem::exists(profile / "Code Cache"));
}

TEST(ClearStaleWebviewData, DoesNothingWithoutItsVariable) {
  test_files::TemporaryFolder folder;
  folder.file("de.tormelbrook.pdf/EBWebView/Default/Service Worker/x", 1);
  FakeEnvironment environment;  // LOCALAPPDATA not set
  clear_stale_webview_data(environment, windows_webview_profile("de.tormelbrook.pdf"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "de.tormelbrook.pdf/EBWebView/Default/Service Worker"));
}

TEST(ClearStaleWebviewData, FindsTheLinuxProfileBelowTheXdgDataHome) {
  FakeEnvironment environment;
  auto layout = linux_webview_profile("de.tormelbrook.pdf");
  environment.values["HOME"] = "/home/anna";
  // Without XDG_DATA_HOME the folder lies below HOME/.local/share; a set XDG_DATA_HOME wins, and
  // with neither there is no folder.
  EXPECT_EQ(webview_profile_folder(environment, layout),
            std::filesystem::path("/home/anna/.local/share/de.tormelbrook.pdf/webview"));
  environment.values["XDG_DATA_HOME"] = "/data";
  EXPECT_EQ(webview_profile_folder(environment, layout), std::filesystem::path("/data/de.tormelbrook.pdf/webview"));
  EXPECT_FALSE(webview_profile_folder(FakeEnvironment{}, layout).has_value());
}

TEST(Run, WorksThroughTheStagesInOrder) {
  test_files::TemporaryFolder folder;
  folder.file("de.tormelbrook.pdf/EBWebView/Default/Service Worker/x", 1);
  auto pdf = folder.file("a.pdf", 4);
  FakeEnvironment environment;
  environment.values["LOCALAPPDATA"] = folder.path().string();
  AssetTable assets{};
  // "-x.pdf" is a switch under "-", so only the real PDF should reach the app.
  StartupInputs inputs{{"program", pdf.string(), "-x.pdf"}, &environment, &assets, "-",
                       windows_webview_profile("de.tormelbrook.pdf")};
  FakeFramework framework;
  bool ran = false;
  framework.behaviour = [&](ApplicationBuilder& builder, CompiledAppConfig& config) {
    ran = true;
    // Inside the framework's run the stale folder is already gone, so clearing happens before the
    // framework starts.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "de.tormelbrook.pdf/EBWebView/Default/Service Worker"));
    EXPECT_EQ(config.identity.version, "0.3.9");
    EXPECT_EQ(config.assets, &assets);
    // Building with the config that run produced gives the app the collected startup PDFs.
    auto app = builder.build(config, {});
    EXPECT_EQ(app->startup_pdfs().paths, std::vector<std::filesystem::path>{pdf});
    return 0;
  };
  std::ostringstream err;
  EXPECT_EQ(run(inputs, framework, err), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(err.str(), "");
}

TEST(Run, EndsWith101WhenTheApplicationCannotBeBuilt) {
  FakeEnvironment environment;
  AssetTable assets{};
  StartupInputs inputs{{"program"}, &environment, &assets, "-", windows_webview_profile("de.tormelbrook.pdf")};
  FakeFramework framework;
  // A build error thrown from the framework's run ends run with exit code 101 and its message
  // after a fixed German prefix.
  framework.behaviour = [](ApplicationBuilder&, CompiledAppConfig&) -> int {
    throw ApplicationBuildError("the update settings are invalid");
  };
  std::ostringstream err;
  EXPECT_EQ(run(inputs, framework, err), 101);
  EXPECT_EQ(err.str(), "Tormelbrook PDF konnte nicht gestartet werden: the update settings are invalid\n");
}

TEST(Run, AComponentThatCannotBeSetUpStopsTheBuild) {
  struct Refusing : Component {
    void setup(const CompiledAppConfig&) override { throw std::runtime_error("pubkey is not valid"); }
  };
  ApplicationBuilder builder;
  // The setup error is rethrown as std::runtime_error whose message names the component as
  // registered here and keeps the original text.
  builder.add_component("updater", std::make_unique<Refusing>());
  try {
    builder.build(create_app_config(AssetTable{}), {});
    FAIL() << "the build went on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the updater component could not be set up: pubkey is not valid");
  }
}

TEST(RunOnOwnThread, GivesTheThreadItsStackAndName) {
  // Several times: the job must see its name from its first instruction, not once the starter
  // gets round to naming the thread.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::size_t stack = 0;
    char name[32] = {};
    // Name and stack size are read from inside the job as its first steps; pthread_getname_np
    // needs at least 16 bytes, so 32 is enough.
    auto failure = system_calls::run_on_own_thread("app-config", CONFIGURATION_THREAD_STACK, [&] {
      pthread_getname_np(pthread_self(), name, sizeof name);
      pthread_attr_t attributes;
      pthread_getattr_np(pthread_self(), &attributes);
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    });
    EXPECT_FALSE(failure.has_value());
    // At least the requested size, since the system may round the stack up.
    EXPECT_GE(stack, CONFIGURATION_THREAD_STACK);
    ASSERT_STREQ(name, "app-config") << "attempt " << attempt;
  }
  // A 2^62-byte stack cannot be made, so the call returns a failure.
  EXPECT_TRUE(system_calls::run_on_own_thread("x", 1ULL << 62, [] {}).has_value()) << "an impossible stack is reported";
}

TEST(ClearStaleWebviewData, OnLinuxKeepsLocalStorage) {
  test_files::TemporaryFolder folder;
  const std::string profile = "de.tormelbrook.pdf/webview/";
  // On the Linux layout the profile lies at XDG_DATA_HOME/<id>/webview; service workers and two
  // caches go, while "storage" and "cache/HSTS" stay.
  for (std::string name : {"serviceworkers/x", "cache/CacheStorage/x", "cache/WebKitCache/x", "storage/x", "cache/HSTS/x"}) {
    folder.file(profile + name, 1);
  }
  FakeEnvironment environment;
  environment.values["XDG_DATA_HOME"] = folder.path().string();
  clear_stale_webview_data(environment, linux_webview_profile("de.tormelbrook.pdf"));
  for (auto [name, left] : std::vector<std::pair<std::string, bool>>{{"serviceworkers", false},
                                                                    {"cache/CacheStorage", false},
                                                                    {"cache/WebKitCache", false},
                                                                    {"storage", true},
                                                                    {"cache/HSTS", true}}) {
    EXPECT_EQ(std::filesystem::exists(folder.path() / profile / name), left) << name;
  }
}
