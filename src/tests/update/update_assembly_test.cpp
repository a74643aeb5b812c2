/*
 * Starts the whole application through the startup run function with altered updater settings. It
 * checks that startup either succeeds or ends with exit code 101 and a message, and that the
 * update commands run as dispatched tasks. SettingsChangingFramework receives the builder and the
 * compiled config, lets the test edit the updater settings, builds with a chosen worker count and
 * keeps the resulting Application. start_with assembles the startup inputs and returns the exit
 * code, the error text and the application. start_call dispatches one command and hands back its
 * responder, and call also waits for the answer.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "lib/windows/target.hpp"
#include "lib/dispatcher.hpp"
#include "lib/startup.hpp"
#include "lib/update/updater.hpp"
#include "tests/test_support.hpp"
#include "tests/update/loopback_server.hpp"

using namespace tormelbrook;
using json = nlohmann::json;

namespace {

// Builds the application as the framework does, with the update settings changed first.
class SettingsChangingFramework : public Framework {
 public:
  // Applied to config.pluginSettings["updater"] before the build, so each test can break or adjust
  // just the updater settings.
  std::function<void(json&)> change;
  PlatformServices services;
  // Worker count handed to the builder before build. start_with passes 0 unless a test asks for
  // more.
  std::size_t task_workers = 0;
  std::unique_ptr<Application> app;

  int run(ApplicationBuilder builder, CompiledAppConfig config) override {
    // operator[] creates the updater entry if it is missing, so change always receives a JSON
    // value to edit.
    change(config.pluginSettings["updater"]);
    builder.set_task_workers(task_workers);
    try {
      app = builder.build(std::move(config), services);
    } catch (const std::exception& e) {
      // A build failure is rethrown as ApplicationBuildError. The BrokenSettings test expects run
      // to turn that into exit code 101 plus a message on err.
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

// The target defaults to the Windows update target. Tests pass the Linux one to see how the
// distribution answer changes.
Started start_with(std::function<void(json&)> change, PlatformServices services = {}, std::size_t task_workers = 0,
                   update::UpdateTarget target = update::windows_update_target()) {
  const fakes::FakeEnvironment environment;
  static const AssetTable assets{};
  StartupInputs inputs{{"/opt/tormelbrook/tormelbrook-pdf", "--flag"}, &environment, &assets, "-",
                       windows_webview_profile("de.tormelbrook.pdf"), std::move(target)};
  SettingsChangingFramework framework;
  framework.change = std::move(change);
  framework.services = std::move(services);
  framework.task_workers = task_workers;
  std::ostringstream err;
  int code = run(inputs, framework, err);
  // app stays empty when the build threw. It is moved out so the application outlives the local
  // framework.
  return {code, err.str(), std::move(framework.app)};
}

// Dispatches one call and answers its responder, to wait on.
std::shared_ptr<fakes::AwaitedResponder> start_call(Application& app, const std::string& command,
                                                    CommandArguments arguments) {
  // Shared ownership lets the test keep waiting on the responder while the dispatched task answers
  // it later.
  auto responder = std::make_shared<fakes::AwaitedResponder>();
  // A fake window stands in for the caller. The check that dispatch_command returns true only
  // confirms the command was accepted, not that it finished.
  EXPECT_TRUE(dispatch_command(
      Invocation{command, std::move(arguments), std::make_shared<fakes::FakeWindow>(), responder}, app));
  return responder;
}

// Dispatches one call and waits until its task has settled it.
std::pair<bool, std::string> call(Application& app, const std::string& command, CommandArguments arguments) {
  return start_call(app, command, std::move(arguments))->wait();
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
  // Each change must stop startup with 101 and the full error line: the fixed prefix, then the
  // cause from the settings reader, then a newline.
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
  // With no endpoints, both commands answer without touching the network: the check reports status
  // unconfigured and the install returns a failure sentence. All three argument forms (empty
  // object, an object with a version, raw bytes) must get the same answers.
  Started started = start_with([](json& s) { s["endpoints"] = json::array(); });
  ASSERT_TRUE(started.app);
  for (CommandArguments arguments : {CommandArguments::json("{}"), CommandArguments::json(R"({"version":"9.9.9"})"),
                                     CommandArguments::raw_bytes()}) {
    EXPECT_EQ(call(*started.app, "check_for_update", arguments),
              std::make_pair(true, std::string(R"({"status":"unconfigured","version":null,"notes":null,)"
                                               R"("message":"Update-Quelle ist noch nicht eingerichtet."})")));
    EXPECT_EQ(call(*started.app, "install_update", arguments),
              std::make_pair(false, std::string("Update-Quelle ist nicht eingerichtet.")));
  }
}

TEST(UpdateAssembly, UpdateCommandsWaitingOnTheNetworkHoldUpNoOtherCommand) {
  using namespace std::chrono_literals;
  update::test_support::ProxyVariables proxies;
  PlatformServices services;
  // A known executable path lets obtain_updater succeed, so the update commands really go to the
  // network.
  services.executable_path = [] { return std::optional<std::filesystem::path>("/opt/tormelbrook/tormelbrook-pdf"); };
  // There are only two task workers while 24 update commands wait at once. The later check that
  // all 24 are connected together shows the waits do not occupy these workers.
  Started started = start_with([](json&) {}, std::move(services), /*task_workers=*/2);
  ASSERT_TRUE(started.app);
  Application& app = *started.app;
  // The update source's proxy accepts every connection and never answers. It goes first, so that
  // the waiting commands end before the application does.
  auto silent = std::make_unique<update::test_support::SilentServer>();
  ::setenv("https_proxy", silent->url().c_str(), 1);

  std::vector<std::shared_ptr<fakes::AwaitedResponder>> waiting;
  // 20 checks and 4 installs are started. The loop below waits up to 10 seconds until the proxy
  // has seen one connection per command.
  for (int i = 0; i < 20; ++i) waiting.push_back(start_call(app, "check_for_update", CommandArguments::json("{}")));
  for (int i = 0; i < 4; ++i) waiting.push_back(start_call(app, "install_update", CommandArguments::json("{}")));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (silent->connections() < waiting.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }

  // The other commands still answer at once.
  auto save = start_call(app, "save_pdfs_to_folder", CommandArguments::json(R"({"files":[]})"));
  // save_pdfs_to_folder with an empty list must finish within 5 seconds with the result null, and
  // desktop_app_info must already be answered, while every update command still waits.
  EXPECT_EQ(save->wait_for(5s), std::make_pair(true, std::string("null")));
  auto info = start_call(app, "desktop_app_info", CommandArguments::json("{}"));
  EXPECT_TRUE(info->wait_for(0ms).has_value());
  EXPECT_EQ(silent->connections(), waiting.size()) << "every update command waits on the network at once";
  for (const auto& check : waiting) EXPECT_FALSE(check->wait_for(0ms).has_value());

  // Once the proxy goes, each of them answers for itself.
  silent.reset();
  // The first 20 responders belong to checks, which report status offline with the offline
  // message. The last 4 belong to installs, which fail with the load sentence.
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i]->wait_for(20s),
              i < 20 ? std::make_pair(true, std::string(R"({"status":"offline","version":null,"notes":null,"message":)"
                                                        R"("Update-Prüfung gerade nicht erreichbar (offline oder )"
                                                        R"(Update-Server noch nicht online)."})"))
                     : std::make_pair(false, std::string("Update konnte nicht geladen werden.")));
  }
}

// A Linux copy whose folder takes no new file (installed for every user) leaves its updates to the
// system's package tools and says so; one the user installed updates itself. A Windows copy
// always updates itself through its installer.
TEST(UpdateAssembly, TheDistributionSaysWhoUpdatesThisCopy) {
  test_files::TemporaryFolder installed;
  // The program file is written into a temporary folder whose rights the test changes below.
  const std::filesystem::path program = installed.write("tormelbrook-pdf", "\x7F" "ELF");
  // Starts the application with this executable path and the given target, calls desktop_app_info
  // and returns its distribution field. If startup failed, it returns the startup error instead,
  // so the mismatch shows in the test output.
  const auto distribution = [&](update::UpdateTarget target) {
    PlatformServices services;
    services.executable_path = [program] { return std::optional<std::filesystem::path>(program); };
    Started started = start_with([](json&) {}, std::move(services), 0, std::move(target));
    if (!started.app) return std::string("no application: ") + started.err;
    auto [resolved, outcome] = call(*started.app, "desktop_app_info", CommandArguments::json("{}"));
    return json::parse(outcome)["distribution"].get<std::string>();
  };
  // The folder as created takes new files, so the Linux copy reports desktop.
  EXPECT_EQ(distribution(update::linux_update_target()), "desktop");
  // The folder is set to 0755 and the next two starts run in a child with Rights::without_root.
  // There the Linux target reports system-packages, while the Windows target still reports
  // desktop.
  std::filesystem::permissions(installed.path(), std::filesystem::perms(0755));
  EXPECT_EQ(test_files::in_child_process(test_files::Rights::without_root, [&] { return distribution(update::linux_update_target()); }),
            "system-packages");
  EXPECT_EQ(test_files::in_child_process(test_files::Rights::without_root, [&] { return distribution(update::windows_update_target()); }),
            "desktop");
}
