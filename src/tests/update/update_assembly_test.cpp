#include <gtest/gtest.h>

#include <sstream>

#include "lib/dispatcher.hpp"
#include "lib/startup.hpp"
#include "lib/update/updater.hpp"
#include "tests/test_support.hpp"

using namespace tormelbrook;
using json = nlohmann::json;

namespace {

// Builds the application as the framework does, with the update settings changed first.
class SettingsChangingFramework : public Framework {
 public:
  std::function<void(json&)> change;
  std::unique_ptr<Application> app;

  int run(ApplicationBuilder builder, CompiledAppConfig config) override {
    change(config.pluginSettings["updater"]);
    try {
      app = builder.build(std::move(config), {});
    } catch (const std::exception& e) {
      throw ApplicationBuildError(e.what());
    }
    return 0;
  }
};

struct Started {
  int exit_code;
  std::string err;
  std::unique_ptr<Application> app;
};

Started start_with(std::function<void(json&)> change) {
  const fakes::FakeEnvironment environment;
  static const AssetTable assets{};
  StartupInputs inputs{{"/opt/tormelbrook/tormelbrook-pdf", "--flag"}, &environment, &assets, "-",
                       windows_webview_profile("de.tormelbrook.pdf")};
  SettingsChangingFramework framework;
  framework.change = std::move(change);
  std::ostringstream err;
  int code = run(inputs, framework, err);
  return {code, err.str(), std::move(framework.app)};
}

// Dispatches one call and waits until its task has settled it.
std::pair<bool, std::string> call(Application& app, const std::string& command, CommandArguments arguments) {
  auto responder = std::make_shared<fakes::AwaitedResponder>();
  EXPECT_TRUE(dispatch_command(Invocation{command, std::move(arguments), nullptr, responder}, app));
  return responder->wait();
}

}  // namespace

TEST(UpdateAssembly, TheCompiledSettingsStartTheProgram) {
  Started started = start_with([](json&) {});
  EXPECT_EQ(started.exit_code, 0);
  EXPECT_EQ(started.err, "");
  ASSERT_TRUE(started.app);
  EXPECT_NE(started.app->component<update::UpdateComponent>(), nullptr);
}

TEST(UpdateAssembly, BrokenSettingsEndTheStartWith101) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* cause;
  };
  const Case cases[] = {
      {"http endpoint", [](json& s) { s["endpoints"] = {"http://www.tormelbrook.example/latest.json"}; },
       "endpoint `http://www.tormelbrook.example/latest.json` does not use https"},
      {"no pubkey", [](json& s) { s.erase("pubkey"); }, "missing field `pubkey`"},
      {"unknown install mode", [](json& s) { s["windows"]["installMode"] = "silent"; },
       "`installMode` must be \"basicUi\", \"quiet\" or \"passive\""},
  };
  for (const Case& c : cases) {
    Started started = start_with(c.change);
    EXPECT_EQ(started.exit_code, 101) << c.name;
    EXPECT_EQ(started.err, std::string("Tormelbrook PDF konnte nicht gestartet werden: the updater component could not "
                                       "be set up: updater settings: ") +
                               c.cause + "\n")
        << c.name;
  }
  // An empty key or an empty endpoint list do not stop the start.
  EXPECT_EQ(start_with([](json& s) { s["pubkey"] = ""; }).exit_code, 0);
  EXPECT_EQ(start_with([](json& s) { s["endpoints"] = json::array(); }).exit_code, 0);
}

TEST(UpdateAssembly, TheDispatcherRunsBothUpdateCommandsAsTasks) {
  Started started = start_with([](json& s) { s["endpoints"] = json::array(); });
  ASSERT_TRUE(started.app);
  for (CommandArguments arguments : {CommandArguments::json("{}"), CommandArguments::json(R"({"version":"9.9.9"})"),
                                     CommandArguments::bytes({1, 2, 3})}) {
    EXPECT_EQ(call(*started.app, "check_for_update", arguments),
              std::make_pair(true, std::string(R"({"status":"unconfigured","version":null,"notes":null,)"
                                               R"("message":"Update-Quelle ist noch nicht eingerichtet."})")));
    EXPECT_EQ(call(*started.app, "install_update", arguments),
              std::make_pair(false, std::string("Update-Quelle ist nicht eingerichtet.")));
  }
}
