#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop_program.hpp"
#include "tests/update/loopback_server.hpp"
#include "tests/update/minisign_peer.hpp"

using namespace tormelbrook::e2e;
using tormelbrook::update::test_support::LoopbackUpdateServer;
using tormelbrook::update::test_support::MinisignPeer;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path UPDATE_DIR = TORMELBROOK_UPDATE_E2E_DIR;
const fs::path RECORD = UPDATE_DIR / "installer-start.txt";
const std::string HOST = std::string("https://") + LoopbackUpdateServer::TEST_HOST;
const std::vector<std::uint8_t> SETUP = {'M', 'Z', 0x90, 0x00, 'T', 'o', 'r', 'm', 'e', 'l', 'b', 'r', 'o', 'o', 'k'};

// The update test build against the loopback update source, signed with the build's throw-away key.
class UpdateEndToEnd : public ::testing::Test {
 protected:
  LoopbackUpdateServer server;
  MinisignPeer peer{UPDATE_DIR / "update.pub", UPDATE_DIR / "update.key"};
  TemporaryFolder temporary;

  void SetUp() override {
    fs::copy_file(server.ca_bundle(), UPDATE_DIR / "ca.crt", fs::copy_options::overwrite_existing);
    fs::remove(RECORD);
    server.put_file("setup.exe", SETUP);
  }

  // Announces 0.4.0 with the setup, signed over `signed_bytes` with `trusted_comment`, which names
  // the version as every release's signature does.
  void announce(const std::vector<std::uint8_t>& signed_bytes,
                const std::string& trusted_comment = "timestamp:1\tfile:setup.exe\tversion:0.4.0") {
    json manifest = {{"version", "0.4.0"},
                     {"notes", "Schneller speichern"},
                     {"pub_date", "2026-05-01T10:00:00Z"},
                     {"platforms",
                      {{"windows-x86_64",
                        {{"url", HOST + "/downloads/setup.exe"}, {"signature", peer.sign_base64(signed_bytes, trusted_comment)}}}}}};
    server.set_routes({{"/updates/tormelbrook-pdf/latest.json", {{"body", manifest.dump()}}},
                       {"/downloads/setup.exe", {{"file", "setup.exe"}}}});
  }

  ProgramOptions options(std::vector<std::string> arguments) const {
    return ProgramOptions{
        .binary = TORMELBROOK_UPDATE_E2E_PROGRAM,
        .arguments = std::move(arguments),
        // Only the made-up host goes through the proxy: WebKitWebDriver reaches the program on
        // the loopback interface, and that must stay direct.
        .environment = {{"https_proxy", server.proxy_url()},
                        {"http_proxy", server.proxy_url()},
                        {"no_proxy", "127.0.0.1,localhost"},
                        {"NO_PROXY", "127.0.0.1,localhost"},
                        {"TMPDIR", temporary.path().string()}},
    };
  }
};

}  // namespace

TEST_F(UpdateEndToEnd, ChecksAndInstallsThroughThePage) {
  announce(SETUP);
  DesktopProgram program(options({"/home/anna/Meine Dateien/a.pdf", "--flag"}));

  InvokeResult check = program.invoke("check_for_update");
  ASSERT_TRUE(check.resolved) << check.rejection;
  EXPECT_EQ(check.value_json, R"({"status":"available","version":"0.4.0","notes":"Schneller speichern","message":null})");

  // The page's call is never answered: the program ends once the installer has started.
  program.execute("window.tormelbrookShell.invoke('install_update', {}); return true;");
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();

  ASSERT_TRUE(fs::exists(RECORD));
  std::istringstream record(read_file(RECORD));
  std::string file;
  std::string parameters;
  std::getline(record, file);
  std::getline(record, parameters);
  EXPECT_EQ(parameters, R"(/P /UPDATE /R /ARGS "/home/anna/Meine Dateien/a.pdf" --flag)");
  fs::path setup = file;
  EXPECT_EQ(setup.filename(), "Tormelbrook PDF-0.4.0-installer.exe");
  EXPECT_EQ(setup.parent_path().parent_path(), temporary.path());
  EXPECT_TRUE(setup.parent_path().filename().string().starts_with("Tormelbrook PDF-0.4.0-updater-"));
  EXPECT_EQ(read_file(setup), std::string(SETUP.begin(), SETUP.end()));

  std::vector<std::string> asked;
  for (const auto& request : server.requests()) {
    asked.push_back(request["method"] == "CONNECT" ? "CONNECT " + request["path"].get<std::string>()
                                                   : request["path"].get<std::string>());
  }
  // Every request went through the proxy to the made-up host: the check, then install's own check
  // and the download.
  const std::string tunnel = std::string("CONNECT ") + LoopbackUpdateServer::TEST_HOST + ":443";
  EXPECT_EQ(asked, (std::vector<std::string>{tunnel, "/updates/tormelbrook-pdf/latest.json", tunnel,
                                             "/updates/tormelbrook-pdf/latest.json", tunnel, "/downloads/setup.exe"}));
}

TEST_F(UpdateEndToEnd, RejectsABadSignatureAndKeepsRunning) {
  std::vector<std::uint8_t> other = SETUP;
  other.back() = '!';
  announce(other);
  DesktopProgram program(options({}));

  InvokeResult install = program.invoke("install_update");
  EXPECT_FALSE(install.resolved);
  EXPECT_EQ(install.rejection_type, "string");
  EXPECT_EQ(install.rejection, "Das Update konnte nicht installiert werden.");
  EXPECT_TRUE(program.running());
  EXPECT_FALSE(fs::exists(RECORD));
  for (const auto& entry : fs::directory_iterator(temporary.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("Tormelbrook PDF-"))
        << "nothing is written before the signature holds: " << entry.path();
  }

  // The program still answers, and a second try downloads afresh.
  InvokeResult again = program.invoke("install_update");
  EXPECT_EQ(again.rejection, "Das Update konnte nicht installiert werden.");
  std::size_t downloads = 0;
  for (const auto& request : server.requests()) downloads += request["path"] == "/downloads/setup.exe";
  EXPECT_EQ(downloads, 2u);
}

TEST_F(UpdateEndToEnd, RefusesAnOlderPackageServedUnderANewerVersion) {
  // Validly signed packages, but not for the version the manifest announces: an older release's,
  // and one whose signature names no version at all.
  for (std::string trusted_comment : {"timestamp:1\tfile:setup.exe\tversion:0.3.8", "timestamp:1\tfile:setup.exe"}) {
    announce(SETUP, trusted_comment);
    DesktopProgram program(options({}));
    InvokeResult install = program.invoke("install_update");
    EXPECT_FALSE(install.resolved) << trusted_comment;
    EXPECT_EQ(install.rejection, "Das Update konnte nicht installiert werden.") << trusted_comment;
    EXPECT_FALSE(fs::exists(RECORD)) << trusted_comment;
  }
}
