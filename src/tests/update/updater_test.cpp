/*
 * Tests the updater over fakes: the check against the configured endpoints, version selection, the
 * component's setup, the answers of the check_for_update and install_update commands, and the
 * download-and-install path on Windows and Linux. FakeHttpClient answers by URL and records every
 * request. Harness wires it, together with a recording launcher and a recording program starter,
 * into an UpdatePlatform, and builds an UpdateComponent from JSON settings as the application
 * does. InstallTest adds a minisign signer so packages carry real signatures. ReplaceProgramTest
 * points the harness at a Linux program file to check in-place replacement and its rollback.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "lib/windows/target.hpp"
#include "lib/windows/installer_command.hpp"
#include "lib/update/update_commands.hpp"
#include "lib/update/update_messages.hpp"
#include "lib/update/updater.hpp"
#include "tests/test_files.hpp"
#include "tests/test_support.hpp"
#include "tests/update/minisign_peer.hpp"
#include "tests/update/zip_fixture.hpp"

using namespace tormelbrook;
using namespace tormelbrook::update;
using test_support::MinisignPeer;
using tormelbrook::test_files::read_file;
using tormelbrook::test_files::TemporaryFolder;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Answers by URL; an address it does not know gets no answer, as a closed port would.
class FakeHttpClient final : public HttpClient {
 public:
  // One canned reply: outcome, HTTP status and body. By default it is a complete 200.
  struct Answer {
    HttpResponse::Outcome outcome = HttpResponse::Outcome::Complete;
    long status = 200;
    std::string body;
  };

  // Keyed by the full URL, so an endpoint after placeholder filling must match a key exactly to be
  // answered.
  std::map<std::string, Answer> answers;
  // Every request is recorded in order, answered or not, so tests can count how many endpoints
  // were asked and inspect the options sent.
  std::vector<HttpRequest> requests;

  // An unknown URL or a NoAnswer outcome returns without calling on_headers. Otherwise on_headers
  // gets the status and the body length, and the body goes out in 4-byte pieces: to body_sink if
  // one is set, else into response.body, with on_piece told of each piece. A sink that returns
  // false ends the transfer as BrokenBody. For example, a 9-byte body arrives as pieces of 4, 4
  // and 1.
  HttpResponse get(const HttpRequest& request) override {
    requests.push_back(request);
    HttpResponse response;
    auto it = answers.find(request.url);
    if (it == answers.end()) {
      response.outcome = HttpResponse::Outcome::NoAnswer;
      return response;
    }
    const Answer& answer = it->second;
    response.outcome = answer.outcome;
    response.status = answer.status;
    if (answer.outcome == HttpResponse::Outcome::NoAnswer) return response;
    // The whole body size is announced up front, as a Content-Length would be, so progress
    // callbacks can report a total.
    if (request.on_headers) request.on_headers(answer.status, answer.body.size());
    // The body arrives in pieces of at most 4 bytes.
    for (std::size_t at = 0; at < answer.body.size(); at += 4) {
      std::string text = answer.body.substr(at, 4);
      // piece views the bytes of text, which lives only for this loop pass, so no callback may
      // keep the span.
      const std::span piece(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      if (request.body_sink) {
        if (!request.body_sink(piece)) {
          response.outcome = HttpResponse::Outcome::BrokenBody;
          return response;
        }
      } else {
        response.body.insert(response.body.end(), piece.begin(), piece.end());
      }
      if (request.on_piece) request.on_piece(piece);
    }
    return response;
  }

  std::vector<std::string> requested_urls() const {
    std::vector<std::string> urls;
    for (const auto& request : requests) urls.push_back(request.url);
    return urls;
  }
};

// A and B are the two endpoints used in the ordering tests. Every test manifest points its package
// at PACKAGE_URL.
const char* const A = "https://a.example/latest.json";
const char* const B = "https://b.example/latest.json";
const char* const PACKAGE_URL = "https://downloads.example/setup.exe";

// Builds a manifest with a version, notes and a windows-x86_64 entry pointing at PACKAGE_URL.
// update replaces top-level keys with those in extra, for example {"notes": null} or a different
// platforms object.
std::string manifest_text(const std::string& version, const json& extra = json::object()) {
  json manifest = {{"version", version},
                   {"notes", "Neue Funktionen"},
                   {"platforms", {{"windows-x86_64", {{"url", PACKAGE_URL}, {"signature", "c2ln"}}}}}};
  manifest.update(extra);
  return manifest.dump();
}

// One updater over fakes, with the compiled settings unless a test changes them.
struct Harness {
  // Shared with the platform, so the test can read the recorded requests after the updater is
  // done.
  std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
  std::unique_ptr<fakes::RecordingInstallerLauncher> launcher = std::make_unique<fakes::RecordingInstallerLauncher>();
  std::unique_ptr<fakes::RecordingProgramStarter> starter = std::make_unique<fakes::RecordingProgramStarter>();
  UpdateTarget target = windows_update_target();
  TemporaryFolder temp;
  // Returned by executable_path. Reset it to report the path as unknown, or set it to a bare file
  // name to give obtain_updater no folder.
  std::optional<fs::path> executable = fs::path("/opt/tormelbrook/tormelbrook-pdf");
  // Records cleanup, start, exit and the starter's events in order, to check what happens before
  // the process would end.
  std::vector<std::string> events;
  // The compiled settings: one endpoint, an empty key and passive mode. With the empty key a check
  // works, but an install fails its signature step.
  json settings = {{"endpoints", {A}}, {"pubkey", ""}, {"windows", {{"installMode", "passive"}}}};
  // The running program's arguments. The first entry is the program itself and is not passed on to
  // the restarted or installed program.
  std::vector<std::string> arguments = {"/opt/tormelbrook/tormelbrook-pdf"};

  // Builds a fresh UpdatePlatform on each call. exit_process only records an event and returns, so
  // the test survives an install that would end the process.
  UpdatePlatform platform() {
    UpdatePlatform platform;
    platform.http = http;
    platform.launcher = launcher.get();
    platform.program_starter = starter.get();
    // These lambdas capture this, so the platform must not outlive the Harness.
    platform.executable_path = [this] { return executable; };
    platform.temporary_folder = [this] { return std::optional<fs::path>(temp.path()); };
    platform.system_root = [] { return std::optional<std::string>("C:\\Windows"); };
    platform.cleanup_before_exit = [this] { events.push_back("cleanup"); };
    platform.exit_process = [this] { events.push_back("exit"); };
    launcher->on_start = [this] { events.push_back("start"); };
    starter->on_start = [this] { events.push_back("start"); };
    starter->on_event = [this](const std::string& event) { events.push_back(event); };
    return platform;
  }

  // Set up as the application does it when it is built; throws for broken settings.
  std::unique_ptr<UpdateComponent> component() {
    CompiledAppConfig config;
    config.identity.productName = "Tormelbrook PDF";
    // 0.3.9 is the current version that every test compares against and that fills
    // {{current_version}}.
    config.identity.version = "0.3.9";
    config.pluginSettings["updater"] = settings;
    auto made = std::make_unique<UpdateComponent>(arguments, target);
    // setup reads pluginSettings["updater"]. The component tests expect it to throw runtime_error
    // for settings the reader refuses.
    made->setup(config);
    return made;
  }

  // Builds a new component and updater on each call, so every check sees the current settings and
  // answers. An updater that cannot be obtained becomes a Failure carrying its reason.
  Expected<std::optional<AvailableUpdate>> check() {
    auto updater = component()->obtain_updater(platform());
    if (!updater) return Failure{updater.error()};
    return updater->check();
  }

  // Counts the entries in the temporary folder, to check that a failed install leaves nothing
  // behind.
  std::size_t temp_entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp.path()), {}));
  }
};

}  // namespace

TEST(UpdaterCheck, AsksTheEndpointsInOrder) {
  using Outcome = HttpResponse::Outcome;
  const FakeHttpClient::Answer newer{Outcome::Complete, 200, manifest_text("0.4.0")};
  const FakeHttpClient::Answer not_found{Outcome::Complete, 404, "nicht da"};
  const FakeHttpClient::Answer no_content{Outcome::Complete, 204, ""};
  const FakeHttpClient::Answer garbage{Outcome::Complete, 200, "<html>kein JSON</html>"};
  const FakeHttpClient::Answer not_a_manifest{Outcome::Complete, 200, R"({"version":"0.4"})"};
  const FakeHttpClient::Answer broken{Outcome::BrokenBody, 200, ""};
  const FakeHttpClient::Answer broken_error{Outcome::BrokenBody, 500, ""};
  const FakeHttpClient::Answer server_error{Outcome::Complete, 500, ""};
  enum class Result { Update, NoUpdate, Failure };
  struct Case {
    const char* name;
    std::optional<FakeHttpClient::Answer> a;  // nullopt: unreachable
    std::optional<FakeHttpClient::Answer> b;
    Result result;
    std::size_t asked;
  };
  // A missing answer, an HTTP error, or a JSON body that is no manifest moves on to the next
  // endpoint, as does a body that breaks off with status 500. A 204 or a manifest ends the loop. A
  // 200 body that is not JSON, or that breaks off, fails at once without asking B. When every
  // endpoint fails, the check fails.
  const Case cases[] = {
      {"204 after an unreachable endpoint", std::nullopt, no_content, Result::NoUpdate, 2},
      {"unreachable then valid", std::nullopt, newer, Result::Update, 2},
      {"404 then unreachable", not_found, std::nullopt, Result::Failure, 2},
      {"404 then valid", not_found, newer, Result::Update, 2},
      {"500 then 204", server_error, no_content, Result::NoUpdate, 2},
      {"404 twice", not_found, not_found, Result::Failure, 2},
      {"unreachable twice", std::nullopt, std::nullopt, Result::Failure, 2},
      {"non-JSON fails at once", garbage, newer, Result::Failure, 1},
      {"a body that breaks off fails at once", broken, newer, Result::Failure, 1},
      {"an error body that breaks off lets the next be asked", broken_error, newer, Result::Update, 2},
      {"JSON that is no manifest lets the next be asked", not_a_manifest, newer, Result::Update, 2},
      {"no manifest, then 404", not_a_manifest, not_found, Result::Failure, 2},
      {"no manifest, then unreachable", not_a_manifest, std::nullopt, Result::Failure, 2},
      {"the first manifest ends the loop", newer, garbage, Result::Update, 1},
      {"204 first", no_content, newer, Result::NoUpdate, 1},
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.settings["endpoints"] = {A, B};
    if (c.a) harness.http->answers[A] = *c.a;
    if (c.b) harness.http->answers[B] = *c.b;
    auto outcome = harness.check();
    // Failure when the Expected holds an error, Update when it holds an AvailableUpdate, and
    // NoUpdate when it holds nullopt.
    Result result = !outcome ? Result::Failure : (*outcome) ? Result::Update : Result::NoUpdate;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(harness.http->requests.size(), c.asked) << c.name;
  }
}

TEST(UpdaterCheck, RequestsJsonOverHttpsOnly) {
  Harness harness;
  harness.http->answers[A] = {HttpResponse::Outcome::Complete, 204, ""};
  ASSERT_TRUE(harness.check());
  ASSERT_EQ(harness.http->requests.size(), 1u);
  // By default the check asks for JSON, allows https only, and keeps certificate and host-name
  // checks on.
  EXPECT_EQ(harness.http->requests[0].accept, "application/json");
  EXPECT_EQ(harness.http->requests[0].schemes, AllowedSchemes::HttpsOnly);
  EXPECT_FALSE(harness.http->requests[0].accept_invalid_certs);
  EXPECT_FALSE(harness.http->requests[0].accept_invalid_hostnames);
  // Less than a byte a second for a minute ends the check; an answer beyond 1 MiB too.
  EXPECT_EQ(harness.http->requests[0].stall.bytes_per_second, 1);
  EXPECT_EQ(harness.http->requests[0].stall.seconds, 60);
  EXPECT_EQ(harness.http->requests[0].max_body_bytes, 1u << 20);

  // With the insecure switches, the http endpoint is asked with both schemes allowed and
  // certificates unchecked. The check still fails because no answer is set for this URL.
  Harness insecure;
  insecure.settings = {{"endpoints", {"http://a.example/latest.json"}},
                       {"pubkey", ""},
                       {"dangerousInsecureTransportProtocol", true},
                       {"dangerousAcceptInvalidCerts", true}};
  EXPECT_FALSE(insecure.check());
  ASSERT_EQ(insecure.http->requests.size(), 1u);
  EXPECT_EQ(insecure.http->requests[0].schemes, AllowedSchemes::HttpAndHttps);
  EXPECT_TRUE(insecure.http->requests[0].accept_invalid_certs);
}

TEST(UpdaterCheck, FillsThePlaceholdersOfTheEndpoint) {
  Harness harness;
  // The Windows target fills target as windows, arch as x86_64 and bundle_type as nsis, and
  // current_version comes from the identity. No answer is set, so only the requested URL matters.
  harness.settings["endpoints"] = {"https://u.example/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}"};
  EXPECT_FALSE(harness.check());
  EXPECT_EQ(harness.http->requested_urls(), std::vector<std::string>{"https://u.example/windows/x86_64/0.3.9?b=nsis"});
}

TEST(UpdaterCheck, FailsAtOnceWhenAFilledEndpointIsNoUrl) {
  // This program's own values always fill in cleanly; a platform name with a blank does not.
  Harness harness;
  harness.http->answers[B] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.4.0")};
  // The settings are built directly, not through a component, so the program facts can carry an
  // os_name that contains a blank.
  auto settings = read_updater_settings(json{{"endpoints", {"https://u.example/{{target}}/latest.json", B}}, {"pubkey", ""}});
  ASSERT_TRUE(settings);
  auto program = std::make_shared<ProgramFacts>();
  program->current_version = *parse_semantic_version("0.3.9");
  program->target.os_name = "win dows";
  Updater updater(std::make_shared<const UpdaterSettings>(*settings), program, harness.platform());
  // Filling the first endpoint yields no valid URL, so the check fails before any request. B is
  // never asked, even though it would answer.
  EXPECT_FALSE(updater.check());
  EXPECT_TRUE(harness.http->requests.empty());
}

TEST(UpdaterCheck, OffersOnlyNewerVersions) {
  struct Case {
    const char* version;
    bool allow_downgrades;
    const char* offered;  // null: no update
  };
  // With downgrades off, only a version of higher precedence than 0.3.9 is offered, plus
  // 0.3.9+build.7, which ranks higher through its build metadata. With downgrades on, any version
  // that does not compare equal is offered, including pre-releases of 0.3.9. A leading v, even
  // repeated, is dropped from the offered version.
  const Case cases[] = {
      {"0.3.9", false, nullptr},
      {"0.3.8", false, nullptr},
      {"0.3.10", false, "0.3.10"},
      {"0.4.0-beta.1", false, "0.4.0-beta.1"},
      {"0.3.9-beta.1", false, nullptr},
      {"v0.4.0", false, "0.4.0"},
      {"vv0.4.0", false, "0.4.0"},
      {"0.3.9+build.7", false, "0.3.9+build.7"},
      {"0.3.8", true, "0.3.8"},
      {"0.3.9", true, nullptr},
      {"0.3.9-beta.1", true, "0.3.9-beta.1"},
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.settings["allowDowngrades"] = c.allow_downgrades;
    harness.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text(c.version)};
    auto outcome = harness.check();
    ASSERT_TRUE(outcome) << c.version << ": " << outcome.error();
    if (c.offered == nullptr) {
      EXPECT_FALSE((*outcome)) << c.version;
    } else {
      ASSERT_TRUE((*outcome)) << c.version;
      // The offered update carries the new and current versions and this platform's url and
      // signature from the manifest.
      EXPECT_EQ((*outcome)->version, c.offered);
      EXPECT_EQ((*outcome)->current_version, "0.3.9");
      EXPECT_EQ((*outcome)->download_url, PACKAGE_URL);
      EXPECT_EQ((*outcome)->signature, "c2ln");
    }
  }
}

TEST(UpdaterCheck, NeedsAnEntryForThisPlatformOnlyForANewerVersion) {
  // The platform key is matched in exact case, so a Windows-x86_64 entry does not count. For a
  // newer version that makes the check fail. For the current version the check ends with no update
  // even though no entry matches.
  const json other_only = {{"platforms", {{"Windows-x86_64", {{"url", PACKAGE_URL}, {"signature", "s"}}}}}};
  Harness newer;
  newer.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.4.0", other_only)};
  EXPECT_FALSE(newer.check());

  Harness same;
  same.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.3.9", other_only)};
  auto outcome = same.check();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE((*outcome));
}

// Broken or null settings throw at setup. A successful setup still does not guarantee an updater:
// no endpoints, an unknown executable path, or a path with no parent folder makes obtain_updater
// fail. The compiled settings do give one.
TEST(UpdaterComponent, RefusesBrokenSettingsAndObtainsUpdatersOnlyWhenItCan) {
  Harness missing_pubkey;
  missing_pubkey.settings.erase("pubkey");
  EXPECT_THROW(missing_pubkey.component(), std::runtime_error);

  Harness http_endpoint;
  http_endpoint.settings["endpoints"] = {"http://a.example/latest.json"};
  EXPECT_THROW(http_endpoint.component(), std::runtime_error);

  Harness no_settings;
  no_settings.settings = nullptr;
  EXPECT_THROW(no_settings.component(), std::runtime_error);

  Harness no_endpoints;
  no_endpoints.settings["endpoints"] = json::array();
  EXPECT_FALSE(no_endpoints.component()->obtain_updater(no_endpoints.platform()));

  Harness unknown_executable;
  unknown_executable.executable.reset();
  EXPECT_FALSE(unknown_executable.component()->obtain_updater(unknown_executable.platform()));

  Harness no_folder;
  no_folder.executable = fs::path("tormelbrook-pdf");
  EXPECT_FALSE(no_folder.component()->obtain_updater(no_folder.platform()));

  Harness compiled;
  EXPECT_TRUE(compiled.component()->obtain_updater(compiled.platform()));
}

TEST(UpdateCheckResult, WritesAllFourKeysInOrder) {
  // to_json always writes status, version, notes and message in that order, with null for an empty
  // field and quotes escaped. The size checks count UTF-8 bytes, not characters.
  EXPECT_EQ(to_json({"available", "0.4.0", "Neu: \"Teilen\"", std::nullopt}),
            R"({"status":"available","version":"0.4.0","notes":"Neu: \"Teilen\"","message":null})");
  EXPECT_EQ(to_json({"offline", std::nullopt, std::nullopt, std::string(messages::CHECK_OFFLINE)}),
            "{\"status\":\"offline\",\"version\":null,\"notes\":null,\"message\":\"Update-Pr\xC3\xBC"
            "fung gerade nicht erreichbar (offline oder Update-Server noch nicht online).\"}");
  EXPECT_EQ(messages::UP_TO_DATE.size(), 39u);
  EXPECT_EQ(messages::CHECK_UNCONFIGURED.size(), 42u);
  EXPECT_EQ(messages::CHECK_OFFLINE.size(), 87u);  // 86 characters, one of them two bytes
}

TEST(CheckForUpdate, AnswersOneOfFourStatuses) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> arrange;
    UpdateCheckResult expected;
  };
  // Every outcome maps to one of four statuses. available carries the version and notes; null
  // notes stay null and empty notes stay empty. up-to-date covers the same version or a 204.
  // unconfigured covers no endpoints or no component. offline covers no answer or an HTTP error.
  const Case cases[] = {
      {"available with notes",
       [](Harness& h) { h.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("v0.4.0")}; },
       {"available", "0.4.0", "Neue Funktionen", std::nullopt}},
      {"available with empty notes",
       [](Harness& h) {
         h.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.4.0", {{"notes", ""}})};
       },
       {"available", "0.4.0", "", std::nullopt}},
      {"available with notes null",
       [](Harness& h) {
         h.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.4.0", {{"notes", nullptr}})};
       },
       {"available", "0.4.0", std::nullopt, std::nullopt}},
      {"up to date",
       [](Harness& h) { h.http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.3.9")}; },
       {"up-to-date", std::nullopt, std::nullopt, std::string(messages::UP_TO_DATE)}},
      {"204", [](Harness& h) { h.http->answers[A] = {HttpResponse::Outcome::Complete, 204, ""}; },
       {"up-to-date", std::nullopt, std::nullopt, std::string(messages::UP_TO_DATE)}},
      {"no endpoint", [](Harness& h) { h.settings["endpoints"] = json::array(); },
       {"unconfigured", std::nullopt, std::nullopt, std::string(messages::CHECK_UNCONFIGURED)}},
      {"unreachable", [](Harness&) {},
       {"offline", std::nullopt, std::nullopt, std::string(messages::CHECK_OFFLINE)}},
      {"404", [](Harness& h) { h.http->answers[A] = {HttpResponse::Outcome::Complete, 404, ""}; },
       {"offline", std::nullopt, std::nullopt, std::string(messages::CHECK_OFFLINE)}},
  };
  for (const Case& c : cases) {
    Harness harness;
    c.arrange(harness);
    UpdateCheckResult result = check_for_update(harness.component().get(), harness.platform());
    // Comparing the JSON texts compares all four fields at once, including which of them are null.
    EXPECT_EQ(to_json(result), to_json(c.expected)) << c.name;
  }
  EXPECT_EQ(to_json(check_for_update(nullptr, UpdatePlatform{})), to_json({"unconfigured", std::nullopt, std::nullopt,
                                                          std::string(messages::CHECK_UNCONFIGURED)}));
}

// Download and install, with a real signature from the minisign peer.
class InstallTest : public ::testing::Test {
 protected:
  // Signs packages with its own key. announce makes its public key the settings' pubkey.
  MinisignPeer peer;
  std::unique_ptr<Harness> harness = std::make_unique<Harness>();
  // The platform key under which announce lists the package. ReplaceProgramTest changes it to
  // linux-x86_64.
  std::string platform_key = "windows-x86_64";

  // Publishes a 0.4.0 manifest at A, whose entry for platform_key points at PACKAGE_URL and signs
  // the package with the given trusted comment. It serves the package there with the given status
  // and trusts the signer. A version in the trusted comment must match 0.4.0: "v0.4.0" passes,
  // while 0.4.1 and 0.3.8 fail.
  void announce(const std::vector<std::uint8_t>& package, const std::string& trusted_comment = "timestamp:1\tfile:setup.exe",
                long status = 200) {
    json manifest = {{"version", "0.4.0"},
                     {"platforms",
                      {{platform_key, {{"url", PACKAGE_URL}, {"signature", peer.sign_base64(package, trusted_comment)}}}}}};
    harness->http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest.dump()};
    harness->http->answers[PACKAGE_URL] = {HttpResponse::Outcome::Complete, status,
                                          std::string(package.begin(), package.end())};
    harness->settings["pubkey"] = peer.pubkey_base64();
  }

  // Runs the full path: obtain an updater, check, then download_and_install with callbacks that
  // record each piece's length and the finish. Finding no update counts as a failure here.
  Expected<bool> install(std::vector<std::size_t>* pieces = nullptr, bool* finished = nullptr) {
    auto updater = harness->component()->obtain_updater(harness->platform());
    if (!updater) return Failure{updater.error()};
    auto update = updater->check();
    if (!update) return Failure{update.error()};
    if (!(*update)) return Failure{"no update"};
    return updater->download_and_install(
        *(*update),
        [&](std::size_t length, std::optional<std::uint64_t>) {
          if (pieces) pieces->push_back(length);
        },
        [&] {
          if (finished) *finished = true;
        });
  }

  // Expects exactly one entry, the per-install folder, and returns it.
  fs::path only_temporary_folder() const {
    EXPECT_EQ(harness->temp_entries(), 1u);
    return fs::directory_iterator(harness->temp.path())->path();
  }
};

// Nine bytes long, so the fake's 4-byte delivery yields pieces of 4, 4 and 1.
const std::vector<std::uint8_t> SETUP = {'M', 'Z', 0x90, 0x00, 's', 'e', 't', 'u', 'p'};

TEST_F(InstallTest, WritesTheSetupAndStartsItWithTheRestartArguments) {
  harness->arguments = {"/opt/tormelbrook/tormelbrook-pdf", R"(C:\Meine Dateien\a.pdf)", "/flag"};
  announce(SETUP, "timestamp:1\tversion:v0.4.0");
  std::vector<std::size_t> pieces;
  bool finished = false;
  auto installed = install(&pieces, &finished);
  ASSERT_TRUE(installed) << installed.error();

  fs::path folder = only_temporary_folder();
  // The folder is named from the product, the version and -updater-, then a suffix. The setup
  // inside is named from the product, the version and -installer.exe.
  EXPECT_TRUE(folder.filename().string().starts_with("Tormelbrook PDF-0.4.0-updater-"));
  fs::path setup = folder / "Tormelbrook PDF-0.4.0-installer.exe";
  EXPECT_EQ(read_file(setup), std::string(SETUP.begin(), SETUP.end()));
  ASSERT_EQ(harness->launcher->started.size(), 1u);
  EXPECT_EQ(harness->launcher->started[0].file, setup.string());
  // The Windows parameters are /P /UPDATE /R /ARGS, followed by each argument after the first in
  // double quotes, blanks and backslashes kept.
  EXPECT_EQ(harness->launcher->started[0].parameters, R"(/P /UPDATE /R /ARGS "C:\Meine Dateien\a.pdf" "/flag")");
  // cleanup runs before the installer starts, and exit only after it.
  EXPECT_EQ(harness->events, (std::vector<std::string>{"cleanup", "start", "exit"}));

  const HttpRequest& download = harness->http->requests.back();
  EXPECT_EQ(download.url, PACKAGE_URL);
  EXPECT_EQ(download.accept, "application/octet-stream");
  // The download allows http as well as https, unlike the check. A 60-second stall ends it, and
  // 256u << 20 sets a 256 MiB limit.
  EXPECT_EQ(download.schemes, AllowedSchemes::HttpAndHttps);
  EXPECT_EQ(download.stall.seconds, 60);
  EXPECT_EQ(download.max_body_bytes, 256u << 20);
  EXPECT_EQ(pieces, (std::vector<std::size_t>{4, 4, 1}));
  EXPECT_TRUE(finished);
}

TEST_F(InstallTest, FailsBeforeWritingAnything) {
  MinisignPeer stranger;
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // Every download, signature, version or package-kind failure must end before anything is written
  // to the temporary folder, before cleanup and before any start.
  const Case cases[] = {
      {"download answered 404", [&] { announce(SETUP, "timestamp:1", 404); }},
      {"download unreachable", [&] { announce(SETUP); harness->http->answers.erase(PACKAGE_URL); }},
      {"download breaks off",
       [&] { announce(SETUP); harness->http->answers[PACKAGE_URL].outcome = HttpResponse::Outcome::BrokenBody; }},
      {"signed with another key", [&] { announce(SETUP); harness->settings["pubkey"] = stranger.pubkey_base64(); }},
      {"empty public key", [&] { announce(SETUP); harness->settings["pubkey"] = ""; }},
      {"a changed byte",
       [&] { announce(SETUP); harness->http->answers[PACKAGE_URL].body.back() ^= 1; }},
      {"signed for another version", [&] { announce(SETUP, "timestamp:1\tversion:0.4.1"); }},
      {"a package of one byte", [&] { announce({'M'}); }},
      {"a package of no known kind", [&] { announce({'%', 'P', 'D', 'F'}); }},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case, since arrange changes the settings and answers.
    harness = std::make_unique<Harness>();
    c.arrange();
    EXPECT_FALSE(install()) << c.name;
    EXPECT_EQ(harness->temp_entries(), 0u) << c.name;
    EXPECT_TRUE(harness->launcher->started.empty()) << c.name;
    EXPECT_TRUE(harness->events.empty()) << c.name;
  }
}

TEST_F(InstallTest, RemovesItsTemporaryFolderWhenTheInstallerCannotBeStarted) {
  for (bool archive : {false, true}) {
    harness = std::make_unique<Harness>();
    // The archive case takes the extraction path: setup.exe is found at the top level beside a
    // file in a subfolder.
    announce(archive ? test_support::make_zip({{"docs/readme.txt", "x"}, {"setup.exe", "MZ"}}) : SETUP);
    harness->launcher->succeed = false;
    EXPECT_FALSE(install()) << archive;
    EXPECT_EQ(harness->temp_entries(), 0u) << archive;
    // The launcher refuses after cleanup has run. The folder must still be removed, and exit must
    // not follow.
    EXPECT_EQ(harness->events, (std::vector<std::string>{"cleanup", "start"})) << archive;
  }
}

TEST_F(InstallTest, StartsMsiPackagesThroughMsiexec) {
  const std::vector<std::uint8_t> msi = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 'm', 's', 'i'};
  harness->arguments = {"/opt/tormelbrook/tormelbrook-pdf", "a b.pdf"};
  announce(msi);
  ASSERT_TRUE(install());
  fs::path package = only_temporary_folder() / "Tormelbrook PDF-0.4.0-installer.msi";
  EXPECT_TRUE(fs::exists(package));
  ASSERT_EQ(harness->launcher->started.size(), 1u);
  // The MSI is saved with the .msi extension and run through msiexec.exe under system_root's
  // System32. It gets passive mode and promptrestart, and the remaining arguments go into
  // LAUNCHAPPARGS, each quoted with its quotes doubled inside the quoted value.
  EXPECT_EQ(harness->launcher->started[0].file, "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(harness->launcher->started[0].parameters,
            "/i \"" + package.string() + R"(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""a b.pdf""")");
}

TEST_F(InstallTest, StartsTheInstallerOfAnArchiveWhereItLies) {
  struct Case {
    const char* name;
    std::vector<test_support::ZipEntry> entries;
    const char* installer;  // null: the install fails
  };
  // A top-level installer with a lower-case .exe or .msi extension is extracted and started where
  // it lies. An upper-case extension, a setup only inside a folder, an entry the case names as
  // compressed, or a bad CRC after a good entry fails the install and removes the folder.
  const Case cases[] = {
      {"setup", {{"LIESMICH.txt", "x"}, {"setup.exe", "MZ"}}, "setup.exe"},
      {"msi", {{"package.msi", "msi"}}, "package.msi"},
      {"capital extension only", {{"setup.EXE", "MZ"}}, nullptr},
      {"setup in a folder only", {{"bin/setup.exe", "MZ"}}, nullptr},
      {"compressed setup", {{"setup.exe", "MZ", 8}}, nullptr},
      {"a wrong CRC after a good entry", {{"LIESMICH.txt", "x"}, {"setup.exe", "MZ", 0, 0, 0, 1}}, nullptr},
  };
  for (const Case& c : cases) {
    harness = std::make_unique<Harness>();
    announce(test_support::make_zip(c.entries));
    auto installed = install();
    if (c.installer == nullptr) {
      EXPECT_FALSE(installed) << c.name;
      EXPECT_TRUE(harness->launcher->started.empty()) << c.name;
      EXPECT_EQ(harness->temp_entries(), 0u) << c.name << ": the temporary folder goes again";
      continue;
    }
    ASSERT_TRUE(installed) << c.name << ": " << installed.error();
    fs::path installer = only_temporary_folder() / c.installer;
    ASSERT_EQ(harness->launcher->started.size(), 1u) << c.name;
    const InstallerCommand& started = harness->launcher->started[0];
    // .exe installers get the /P /UPDATE /R /ARGS parameters, and .msi installers get the msiexec
    // form.
    if (installer.extension() == ".exe") {
      EXPECT_EQ(started.file, installer.string()) << c.name;
      EXPECT_TRUE(started.parameters.starts_with("/P /UPDATE /R /ARGS")) << c.name;
    } else {
      EXPECT_TRUE(started.parameters.starts_with("/i \"" + installer.string() + "\" /passive")) << c.name;
    }
  }
}

TEST_F(InstallTest, InstallUpdateAnswersWithItsSentences) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<std::string_view> sentence;  // nullopt: answered null
    bool restarted;
  };
  // install_update answers NoNewerRelease when the check finds nothing, otherwise a message
  // sentence. INSTALL_UNCONFIGURED means there is no endpoint. INSTALL_CHECK_FAILED means the
  // source is unreachable. INSTALL_FAILED means a failed download, signature or start.
  const Case cases[] = {
      {"no newer release",
       [&] { harness->http->answers[A] = {HttpResponse::Outcome::Complete, 200, manifest_text("0.3.9")}; },
       std::nullopt, false},
      {"no endpoint", [&] { harness->settings["endpoints"] = json::array(); }, messages::INSTALL_UNCONFIGURED, false},
      {"update source unreachable", [] {}, messages::INSTALL_CHECK_FAILED, false},
      {"download answered 404", [&] { announce(SETUP, "timestamp:1", 404); }, messages::INSTALL_FAILED, false},
      {"bad signature", [&] { announce(SETUP); harness->http->answers[PACKAGE_URL].body += "x"; },
       messages::INSTALL_FAILED, false},
      {"installer not started", [&] { announce(SETUP); harness->launcher->succeed = false; }, messages::INSTALL_FAILED,
       false},
      // Only when ending the process comes back does the command ask for the restart, and only
      // a restart that comes back too leaves the call to be answered.
      {"installer started", [&] { announce(SETUP); }, messages::INSTALL_FAILED, true},
  };
  for (const Case& c : cases) {
    harness = std::make_unique<Harness>();
    c.arrange();
    bool restarted = false;
    InstallUpdateAnswer answer =
        install_update(harness->component().get(), harness->platform(), [&] { restarted = true; });
    if (c.sentence) {
      ASSERT_TRUE(std::holds_alternative<std::string_view>(answer)) << c.name;
      EXPECT_EQ(std::get<std::string_view>(answer), *c.sentence) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<NoNewerRelease>(answer)) << c.name;
    }
    EXPECT_EQ(restarted, c.restarted) << c.name;
  }
  // Without a component the answer is the unconfigured sentence.
  EXPECT_EQ(std::get<std::string_view>(install_update(nullptr, harness->platform(), [] {})),
            messages::INSTALL_UNCONFIGURED);
}

TEST(UpdaterCheck, NamesThisLinuxProgramToTheUpdateSource) {
  Harness harness;
  harness.target = linux_update_target();
  // On Linux the placeholders fill as linux, x86_64, unknown and 0.3.9.
  harness.settings["endpoints"] = {"https://a.example/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}.json"};
  const std::string endpoint = "https://a.example/linux/x86_64/unknown/0.3.9.json";
  const auto announcing = [](const json& platforms) {
    return FakeHttpClient::Answer{HttpResponse::Outcome::Complete, 200,
                                  json{{"version", "0.4.0"}, {"platforms", platforms}}.dump()};
  };
  const json entry = {{"url", PACKAGE_URL}, {"signature", "c2ln"}};
  // No installer kind is recorded: only "linux-x86_64" counts, never a Windows entry.
  harness.http->answers[endpoint] = announcing({{"windows-x86_64", entry}, {"linux-x86_64-unknown", entry}});
  // Only the exact key linux-x86_64 is taken. The first answer has no usable entry and fails, and
  // the second finds its entry even though a Windows entry is listed first.
  EXPECT_FALSE(harness.check());
  harness.http->answers[endpoint] = announcing({{"windows-x86_64", {{"url", "https://w.example/"}, {"signature", "c2ln"}}},
                                               {"linux-x86_64", entry}});
  auto found = harness.check();
  ASSERT_TRUE(found && *found) << (found ? "no update" : found.error());
  EXPECT_EQ((*found)->download_url, PACKAGE_URL);
  // Both checks asked the same filled URL.
  EXPECT_EQ(harness.http->requested_urls(), (std::vector<std::string>{endpoint, endpoint}));
}

// On Linux the package is a ZIP archive that holds the new program, which takes the running
// program's place and starts with the program's arguments.
class ReplaceProgramTest : public InstallTest {
 protected:
  // The folder the running program lives in, separate from the harness's temporary folder.
  TemporaryFolder installed;
  fs::path program;
  const std::string former = std::string("\x7F" "ELF the program of 0.3.9");
  const std::string release = std::string("\x7F" "ELF the program of 0.4.0");

  // Switches the harness to Linux, writes the former program with mode 0750, and reports that file
  // as the executable.
  void SetUp() override {
    platform_key = "linux-x86_64";
    harness->target = linux_update_target();
    program = installed.write("tormelbrook-pdf", former);
    fs::permissions(program, fs::perms(0750));
    harness->executable = program;
  }

  std::vector<std::uint8_t> package_with(const std::vector<test_support::ZipEntry>& entries) {
    return test_support::make_zip(entries);
  }

  // The program's folder holds the former program alone, as before the update.
  void expect_unchanged(const std::string& what) {
    EXPECT_EQ(read_file(program), former) << what;
    EXPECT_EQ(fs::status(program).permissions(), fs::perms(0750)) << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1) << what << ": something was left beside it";
    EXPECT_EQ(harness->temp_entries(), 0u) << what;
  }
};

TEST_F(ReplaceProgramTest, ReplacesTheProgramAndStartsItWithTheProgramsArguments) {
  harness->arguments = {program.string(), "/home/anna/Meine Dateien/a.pdf", "--flag"};
  // Only the entry named exactly like the program is used. The text file beside it in the archive
  // is ignored.
  announce(package_with({{"LIESMICH.txt", "x"}, {"tormelbrook-pdf", release}}), "timestamp:1\tversion:0.4.0");
  auto installed_update = install();
  ASSERT_TRUE(installed_update) << installed_update.error();

  EXPECT_EQ(read_file(program), release);
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0750)) << "the program's own permissions";
  ASSERT_EQ(harness->starter->started.size(), 1u);
  EXPECT_EQ(harness->starter->started[0].program, program);
  // The new program is started from its own place, with the arguments after the first, and content
  // records what the file held at the moment it started.
  EXPECT_EQ(harness->starter->started[0].arguments,
            (std::vector<std::string>{"/home/anna/Meine Dateien/a.pdf", "--flag"}));
  EXPECT_EQ(harness->starter->started[0].content, release) << "started only once the new file was in place";
  // The program ends only once the new one has confirmed its start.
  EXPECT_EQ(harness->events, (std::vector<std::string>{"cleanup", "start", "confirmed", "exit"}));
  // The new program gets at most 120 seconds to confirm its start.
  EXPECT_EQ(harness->starter->waited_at_most, std::chrono::seconds(120));
  // The former program stays beside it until the new one has proven itself; nothing is left in
  // the temporary folder.
  EXPECT_EQ(read_file(installed.path() / "tormelbrook-pdf.previous"), former);
  EXPECT_TRUE(read_file(installed.path() / ".tormelbrook-pdf.update-trial").starts_with("installed "));
  // Three entries: the new program, tormelbrook-pdf.previous and the trial record.
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 3);
  EXPECT_EQ(harness->temp_entries(), 0u);
  EXPECT_TRUE(harness->launcher->started.empty());
}

TEST_F(ReplaceProgramTest, RefusesPackagesThatHoldNoProgramForThisSystem) {
  const std::vector<std::uint8_t> bare_program(release.begin(), release.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> package;
  };
  // Each package must be refused and leave the folder as it was: a bare program outside an
  // archive, a Windows setup, the program inside a folder, a differently cased name, a folder
  // entry, a script, a compressed entry, and an archive with an entry leading out of its folder.
  const std::vector<Case> cases = {
      {"the program alone, not in an archive", bare_program},
      {"a Windows setup", package_with({{"setup.exe", "MZ setup"}})},
      {"the program in a folder", package_with({{"bin/tormelbrook-pdf", release}})},
      {"another name", package_with({{"Tormelbrook-PDF", release}})},
      {"a folder of the program's name", package_with({{"tormelbrook-pdf/", ""}})},
      {"a script, not a program", package_with({{"tormelbrook-pdf", "#!/bin/sh\nrm -rf ~\n"}})},
      {"a compressed program", package_with({{"tormelbrook-pdf", release, 8}})},
      {"an archive that leaves its folder", package_with({{"tormelbrook-pdf", release}, {"../x", "y"}})},
  };
  for (const Case& c : cases) {
    // The harness is reused across cases, so events are cleared. announce replaces the answers and
    // the key.
    harness->events.clear();
    announce(c.package, "timestamp:1\tversion:0.4.0");
    EXPECT_FALSE(install()) << c.name;
    expect_unchanged(c.name);
    EXPECT_TRUE(harness->starter->started.empty()) << c.name;
  }
}

TEST_F(ReplaceProgramTest, ATamperedOrWronglySignedPackageChangesNothing) {
  const auto package = package_with({{"tormelbrook-pdf", release}});
  announce(package, "timestamp:1\tversion:0.4.0");
  // Flipping one bit of byte 40 invalidates the signature.
  harness->http->answers[PACKAGE_URL].body[40] ^= 1;
  EXPECT_FALSE(install());
  expect_unchanged("tampered");
  // An older release's package, validly signed, served as 0.4.0.
  announce(package, "timestamp:1\tversion:0.3.8");
  EXPECT_FALSE(install());
  expect_unchanged("signed for another version");
  EXPECT_TRUE(harness->starter->started.empty());
}

TEST_F(ReplaceProgramTest, PutsTheFormerProgramBackWhenTheNewOneCannotStart) {
  announce(package_with({{"tormelbrook-pdf", release}}), "timestamp:1\tversion:0.4.0");
  // The start fails after the new file is in place. The former program must return with its mode,
  // nothing else may be left, and no exit follows.
  harness->starter->succeed = false;
  EXPECT_FALSE(install());
  ASSERT_EQ(harness->starter->started.size(), 1u);
  EXPECT_EQ(harness->starter->started[0].content, release);
  expect_unchanged("start failed");
  EXPECT_EQ(harness->events, (std::vector<std::string>{"cleanup", "start"})) << "the program keeps running";
}

// A new program that ends at once (a library it needs is missing) or never shows its window is
// stopped, and the former program comes back: the user keeps a program that works.
TEST_F(ReplaceProgramTest, PutsTheFormerProgramBackWhenTheNewOneDoesNotConfirmItsStart) {
  // The two outcomes in which the new program does not confirm: it ended, or the wait timed out.
  // Either way the starter records the reason, stops the program, and the former program returns.
  for (const auto confirmation : {StartedProgram::Confirmation::ended, StartedProgram::Confirmation::timed_out}) {
    const std::string what = confirmation == StartedProgram::Confirmation::ended ? "ended" : "timed out";
    harness->events.clear();
    harness->starter->started.clear();
    harness->starter->confirmation = confirmation;
    announce(package_with({{"tormelbrook-pdf", release}}), "timestamp:1\tversion:0.4.0");
    EXPECT_FALSE(install()) << what;
    ASSERT_EQ(harness->starter->started.size(), 1u);
    EXPECT_EQ(harness->starter->started[0].content, release) << what;
    expect_unchanged(what);
    EXPECT_EQ(harness->events, (std::vector<std::string>{"cleanup", "start", what, "stopped"})) << "the program keeps running";
  }
}

TEST_F(ReplaceProgramTest, AProgramFolderThatTakesNoNewFileIsLeftAsItIs) {
  // A system-wide install: the folder belongs to root, and the user may not write into it.
  fs::permissions(installed.path(), fs::perms(0755));
  // The temporary folder is opened to everyone so the child without root can still write there.
  fs::permissions(harness->temp.path(), fs::perms(0777));
  announce(package_with({{"tormelbrook-pdf", release}}), "timestamp:1\tversion:0.4.0");
  // Runs in a child without root rights and reports, as text, the error and the number of package
  // downloads.
  const std::string said = test_files::in_child_process(test_files::Rights::without_root, [&] {
    auto outcome = install();
    // Refused before the package is fetched: nothing is downloaded for nothing.
    std::size_t downloads = 0;
    for (const auto& request : harness->http->requests) downloads += request.url == PACKAGE_URL;
    return (outcome ? std::string("installed") : outcome.error()) + " / downloads: " + std::to_string(downloads);
  });
  // The error names the system's package tools, and the package was never fetched.
  EXPECT_NE(said.find("the system's package tools"), std::string::npos) << said;
  EXPECT_NE(said.find(" / downloads: 0"), std::string::npos) << said;
  expect_unchanged("folder not writable");
}
