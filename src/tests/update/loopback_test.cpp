/*
 * Runs the update client end to end against the loopback server. Each test writes routes, then
 * runs check_for_update or install_update through a newly set up UpdateComponent and a real
 * CurlHttpClient. It then checks the returned status, the recorded installer start and the
 * server's request log. Every manifest entry is signed by MinisignPeer over SERVED_SETUP, and the
 * component is given the peer's public key. The last test drives CurlHttpClient directly with
 * short limits.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <thread>

#include "lib/update/curl_http_client.hpp"
#include "lib/windows/installer_command.hpp"
#include "lib/windows/target.hpp"
#include "lib/update/update_commands.hpp"
#include "lib/update/update_messages.hpp"
#include "tests/test_support.hpp"
#include "tests/update/loopback_server.hpp"
#include "tests/update/minisign_peer.hpp"

using namespace tormelbrook;
using namespace tormelbrook::update;
using test_support::LoopbackUpdateServer;
using test_support::ProxyVariables;
using test_support::MinisignPeer;
using tormelbrook::test_files::TemporaryFolder;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const char* const MANIFEST_PATH = "/updates/tormelbrook-pdf/latest.json";
// The bytes every manifest signature covers, so only a download of exactly these bytes matches it.
const std::vector<std::uint8_t> SERVED_SETUP = {'M', 'Z', 0x90, 0x00, 'l', 'o', 'o', 'p'};

// A port on which nothing listens: bound, read and closed again.
int closed_port() {
  // Binding to port 0 lets the system pick a free loopback port, which is read back and then
  // closed so nothing here listens on it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

class LoopbackTest : public ::testing::Test {
 protected:
  // Members are built in order: proxy variables are cleared before node starts, so it inherits
  // none of them. They are restored only after the server and all later members are destroyed.
  ProxyVariables proxy_variables;
  LoopbackUpdateServer server;
  MinisignPeer peer;
  TemporaryFolder temp;
  fakes::RecordingInstallerLauncher launcher;
  bool exited = false;

  // The signature always covers SERVED_SETUP, whatever package_url names. The text signed with it
  // carries the manifest's version.
  json manifest(const std::string& version, const std::string& package_url) const {
    return {{"version", version},
            {"notes", "Schneller speichern"},
            {"pub_date", "2026-05-01T10:00:00Z"},
            {"platforms", {{"windows-x86_64", {{"url", package_url}, {"signature", peer.sign_base64(SERVED_SETUP, "timestamp:1\tversion:" + version)}}}}}};
  }

  // The platform of the program, with the update client trusting `ca_bundle`.
  UpdatePlatform platform(std::string ca_bundle) {
    UpdatePlatform platform;
    platform.http = std::make_shared<CurlHttpClient>("tormelbrook-pdf-updater/0.3.9", std::move(ca_bundle));
    platform.launcher = &launcher;
    platform.executable_path = [] { return std::optional<fs::path>("/opt/tormelbrook/tormelbrook-pdf"); };
    platform.temporary_folder = [this] { return std::optional<fs::path>(temp.path()); };
    platform.system_root = [] { return std::optional<std::string>(); };
    platform.cleanup_before_exit = [] {};
    // Only records the request, so an install does not end the test process.
    platform.exit_process = [this] { exited = true; };
    return platform;
  }

  std::unique_ptr<UpdateComponent> component(std::vector<std::string> endpoints) {
    CompiledAppConfig config;
    config.identity.productName = "Tormelbrook PDF";
    config.identity.version = "0.3.9";
    // An empty endpoint list here gives the unconfigured status.
    config.pluginSettings["updater"] = json{{"endpoints", endpoints}, {"pubkey", peer.pubkey_base64()}};
    auto made = std::make_unique<UpdateComponent>(std::vector<std::string>{"/opt/tormelbrook/tormelbrook-pdf"},
                                                  windows_update_target());
    made->setup(config);
    return made;
  }

  // Each check gets a new component and a new HTTP client.
  UpdateCheckResult check(const std::string& endpoint) {
    return check_for_update(component({endpoint}).get(), platform(server.ca_bundle()));
  }

  InstallUpdateAnswer install(const std::string& endpoint) {
    return install_update(component({endpoint}).get(), platform(server.ca_bundle()), [] {});
  }
};

}  // namespace

TEST_F(LoopbackTest, ReportsAnAvailableUpdateWithItsVersionAndNotes) {
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("v0.4.0", server.https_url("/setup.exe")).dump()}}}});
  UpdateCheckResult result = check(server.https_url(MANIFEST_PATH));
  // The manifest says v0.4.0 and the result reports 0.4.0, so the leading v is dropped.
  EXPECT_EQ(to_json(result), R"({"status":"available","version":"0.4.0","notes":"Schneller speichern","message":null})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["accept"], "application/json");
  EXPECT_EQ(requests[0]["userAgent"], "tormelbrook-pdf-updater/0.3.9");
}

TEST_F(LoopbackTest, AnswersEveryStatusFromTheWire) {
  server.set_routes({
      {"/same.json", {{"body", manifest("0.3.9", server.https_url("/setup.exe")).dump()}}},
      {"/no-content.json", {{"status", 204}}},
      {"/garbage.json", {{"body", "<html>Wartung</html>"}}},
      {"/redirect.json", {{"status", 302}, {"location", server.https_url("/same.json")}}},
      {"/to-http.json", {{"status", 302}, {"location", server.http_url("/same.json")}}},
      {"/loop.json", {{"status", 302}, {"location", server.https_url("/loop.json")}}},
  });
  struct Case {
    const char* name;
    std::string endpoint;
    const char* status;
  };
  // A 404, a non-JSON body, a closed port, a redirect to http, a redirect loop or a certificate
  // not naming localhost all end as offline. A 204, an equal version or a redirect within https
  // give up-to-date.
  const Case cases[] = {
      {"same version", server.https_url("/same.json"), "up-to-date"},
      {"204", server.https_url("/no-content.json"), "up-to-date"},
      {"redirect within https", server.https_url("/redirect.json"), "up-to-date"},
      {"404", server.https_url("/missing.json"), "offline"},
      {"garbage", server.https_url("/garbage.json"), "offline"},
      {"closed port", "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", "offline"},
      {"redirect to http", server.https_url("/to-http.json"), "offline"},
      {"endless redirects", server.https_url("/loop.json"), "offline"},
      {"certificate for another host", "https://localhost:" + std::to_string(server.https_port()) + "/same.json",
       "offline"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(c.endpoint).status, c.status) << c.name;
  }
  // The refused redirect never reached the plain server, and the loop stopped after 10 redirects.
  std::size_t plain = 0;
  std::size_t loops = 0;
  for (const auto& request : server.requests()) {
    plain += request["scheme"] == "http";
    loops += request["path"] == "/loop.json";
  }
  EXPECT_EQ(plain, 0u);
  // Comparing a json value with a string gives a bool, which adds as 0 or 1, so the sums count
  // matching log entries.
  EXPECT_EQ(loops, 11u);
}

TEST_F(LoopbackTest, VerifiesCertificatesAgainstTheConfiguredBundleOnly) {
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", server.https_url("/setup.exe")).dump()}}}});
  EXPECT_EQ(check(server.https_url(MANIFEST_PATH)).status, "available");
  // The system's store does not know the throw-away authority.
  EXPECT_EQ(check_for_update(component({server.https_url(MANIFEST_PATH)}).get(), platform("")).status, "offline");
}

TEST_F(LoopbackTest, IsUnconfiguredWithoutEndpoints) {
  EXPECT_EQ(to_json(check_for_update(component({}).get(), platform(server.ca_bundle()))),
            R"({"status":"unconfigured","version":null,"notes":null,"message":"Update-Quelle ist noch nicht eingerichtet."})");
}

TEST_F(LoopbackTest, GoesThroughTheProxyOfTheEnvironment) {
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", server.https_url("/setup.exe")).dump()}}}});
  ::setenv("https_proxy", server.http_url("").c_str(), 1);
  EXPECT_EQ(check(server.https_url(MANIFEST_PATH)).status, "available");
  auto requests = server.requests();
  // The server doubles as the proxy: the first entry is the CONNECT for the tunnel to the https
  // port, the second the manifest fetched through it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["method"], "CONNECT");
  EXPECT_EQ(requests[0]["path"], "127.0.0.1:" + std::to_string(server.https_port()));
}

TEST_F(LoopbackTest, DownloadsOverHttpOrHttpsAndStartsTheInstaller) {
  server.put_file("setup.exe", SERVED_SETUP);
  // The package is fetched over https first, then over plain http. The manifest always comes over
  // https.
  for (bool plain_download : {false, true}) {
    std::string package_url = plain_download ? server.http_url("/setup.exe") : server.https_url("/setup.exe");
    server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", package_url).dump()}}},
                       {"/setup.exe", {{"file", "setup.exe"}}}});
    // Both passes share the launcher and the exit flag, so both are reset.
    launcher.started.clear();
    exited = false;
    install(server.https_url(MANIFEST_PATH));
    ASSERT_EQ(launcher.started.size(), 1u) << package_url;
    EXPECT_TRUE(exited);
    // Passive NSIS parameters with no program arguments, as build_installer_command makes them.
    EXPECT_EQ(launcher.started[0].parameters, "/P /UPDATE /R /ARGS");
    fs::path setup = launcher.started[0].file;
    EXPECT_EQ(setup.filename(), "Tormelbrook PDF-0.4.0-installer.exe");
    // The installer is named from product name and new version, in a folder of its own inside the
    // temporary folder.
    EXPECT_EQ(setup.parent_path().parent_path(), temp.path());
    auto requests = server.requests();
    EXPECT_EQ(requests.back()["path"], "/setup.exe");
    EXPECT_EQ(requests.back()["scheme"], plain_download ? "http" : "https");
    EXPECT_EQ(requests.back()["accept"], "application/octet-stream");
  }
}

TEST_F(LoopbackTest, RejectsAFailedDownloadWithoutWritingAnything) {
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", server.https_url("/gone.exe")).dump()}}}});
  auto answer = install(server.https_url(MANIFEST_PATH));
  ASSERT_TRUE(std::holds_alternative<std::string_view>(answer));
  EXPECT_EQ(std::get<std::string_view>(answer), messages::INSTALL_FAILED);
  // Not even a folder for the download remains.
  EXPECT_TRUE(fs::is_empty(temp.path()));
  EXPECT_TRUE(launcher.started.empty());

  // A download address of another scheme is never fetched.
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", "file:///etc/hostname").dump()}}}});
  answer = install(server.https_url(MANIFEST_PATH));
  EXPECT_EQ(std::get<std::string_view>(answer), messages::INSTALL_FAILED);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST_F(LoopbackTest, EndsAnEndlessManifestAsOfflineWithBoundedMemory) {
  server.set_routes({{"/endless.json", {{"endless", true}}}});
  EXPECT_EQ(check(server.https_url("/endless.json")).status, "offline");
  // The client hung up soon after the manifest's limit, instead of reading on.
  std::optional<std::uint64_t> sent;
  // The server logs a closed event with its byte count once the client hangs up. It may come after
  // check returns, so the log is polled up to 200 times, 50 ms apart.
  for (int i = 0; i < 200 && !sent; ++i) {
    for (const auto& request : server.requests()) {
      if (request.value("event", "") == "closed") sent = request["sent"].get<std::uint64_t>();
    }
    if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(sent.has_value());
  // 32u << 20 is 32 MiB.
  EXPECT_LT(*sent, 32u << 20);
}

TEST_F(LoopbackTest, RefusesAPackageLongerThanItsLimitBeforeItArrives) {
  server.set_routes({{MANIFEST_PATH, {{"body", manifest("0.4.0", server.https_url("/huge.exe")).dump()}}},
                     {"/huge.exe", {{"announce", PACKAGE_MAX_BYTES + 1}}}});
  auto answer = install(server.https_url(MANIFEST_PATH));
  ASSERT_TRUE(std::holds_alternative<std::string_view>(answer));
  EXPECT_EQ(std::get<std::string_view>(answer), messages::INSTALL_FAILED);
  EXPECT_TRUE(fs::is_empty(temp.path()));
  EXPECT_TRUE(launcher.started.empty());
}

// The client's mechanism with short limits: what stalls ends, what keeps moving finishes, and a body
// never outgrows its limit or its announced length.
TEST_F(LoopbackTest, EndsStalledTransfersAndBodiesBeyondTheirLength) {
  using Outcome = HttpResponse::Outcome;
  // A peer that never answers, even before TLS, used as an update source and as a proxy.
  test_support::SilentServer silent;
  server.set_routes({{"/silent", {{"silent", true}}},
                     {"/drip", {{"drip", {{"bytes", 20}, {"every", 250}}}}},
                     {"/five-thousand", {{"body", std::string(5000, 'x')}}},
                     {"/endless", {{"endless", true}}},
                     {"/cut-short", {{"announce", 10}}}});
  struct Case {
    const char* name;
    std::string url;
    std::uint64_t max_body_bytes;
    // Where the stall limit is not what ends the transfer it is wider than a loaded machine's
    // pauses in the server or the TLS handshake, which would otherwise end it first.
    StallLimit stall;
    Outcome outcome;
    std::string body;
  };
  // The 5000-byte and the endless body overrun their limits of 1000 and 100000 bytes.
  const Case cases[] = {
      {"no answer after the request", server.https_url("/silent"), 0, {1, 1}, Outcome::NoAnswer, ""},
      {"a server that accepts and never speaks", silent.url() + "/latest.json", 0, {1, 1}, Outcome::NoAnswer, ""},
      // Five seconds in all, more than the stall time, a byte every quarter of a second.
      {"a slow body that keeps moving", server.https_url("/drip"), 0, {1, 4}, Outcome::Complete, std::string(20, 'M')},
      {"a body beyond the limit", server.https_url("/five-thousand"), 1000, {}, Outcome::BrokenBody, ""},
      {"an endless body", server.https_url("/endless"), 100000, {}, Outcome::BrokenBody, ""},
      {"a body that stops before its announced length", server.https_url("/cut-short"), 0, {1, 3}, Outcome::BrokenBody, "MZ"},
  };
  // One client serves every case in turn.
  CurlHttpClient client("tormelbrook-pdf-updater/0.3.9", server.ca_bundle());
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.accept = "application/json";
    request.schemes = AllowedSchemes::HttpAndHttps;
    request.stall = c.stall;
    request.max_body_bytes = c.max_body_bytes;
    const auto started = std::chrono::steady_clock::now();
    HttpResponse response = client.get(request);
    EXPECT_EQ(response.outcome, c.outcome) << c.name << ": " << response.error;
    // A body over its limit comes back empty, but one cut short before its announced length keeps
    // the bytes that came, here two.
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body) << c.name;
    // Ended, not hung: bounded far above the stall time, for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << c.name;
  }
  // A proxy that never answers the tunnel request ends as well.
  ::setenv("https_proxy", silent.url().c_str(), 1);
  HttpRequest request;
  request.url = server.https_url("/drip");
  request.stall = {1, 1};
  // The silent proxy never answers the CONNECT, so the request ends as NoAnswer before any TLS;
  // ProxyVariables removes https_proxy after the test.
  EXPECT_EQ(client.get(request).outcome, Outcome::NoAnswer);
}
