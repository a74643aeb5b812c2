// The settings dialog's about section inside the real program, driven like a user through the page:
// the shipped program (whose update address cannot be reached here) and the update test build with
// the built front end, answered by the loopback update source.
#include <gtest/gtest.h>

#include "desktop_program.hpp"
#include "tests/update/loopback_server.hpp"
#include "tests/update/minisign_peer.hpp"

using namespace tormelbrook::e2e;
using tormelbrook::update::test_support::LoopbackUpdateServer;
using tormelbrook::update::test_support::MinisignPeer;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Presses the button whose visible text or accessible label is `name`, as a click would.
const char* const PRESS = R"JS(
  const [name] = arguments;
  const button = [...document.querySelectorAll('button')].find(
    (candidate) => candidate.textContent.trim() === name || candidate.getAttribute('aria-label') === name);
  if (!button || button.disabled) return false;
  button.click();
  return true;
)JS";

std::string text_of(DesktopProgram& program, const std::string& selector) {
  json text = program.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", json::array({selector}));
  return text.is_string() ? text.get<std::string>() : "";
}

bool press(DesktopProgram& program, const std::string& name) {
  return eventually([&] { return program.execute(PRESS, json::array({name})) == true; });
}

// Opens "Einstellungen" and its section "Über die App".
void open_about(DesktopProgram& program) {
  ASSERT_TRUE(press(program, "Einstellungen")) << program.standard_error();
  ASSERT_TRUE(press(program, "Über die App"));
}

// The first line of the version paragraph (the line breaks end it).
std::string version_line(DesktopProgram& program) {
  json line = program.execute(R"JS(
    const paragraph = document.querySelector('.settings-version-line');
    if (!paragraph) return null;
    let text = '';
    for (const node of paragraph.childNodes) {
      if (node.nodeName === 'BR') break;
      text += node.textContent;
    }
    return text;
  )JS");
  return line.is_string() ? line.get<std::string>() : "";
}

}  // namespace

TEST(SettingsAbout, ShippedProgramShowsItsVersionAndSaysTheUpdateSourceIsOffline) {
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM});
  open_about(program);
  // The version comes from the program's answer, which shows in the update controls beside it.
  ASSERT_TRUE(eventually([&] { return !text_of(program, ".settings-update-box button").empty(); }))
      << text_of(program, ".settings-update-box");
  EXPECT_EQ(version_line(program), "Tormelbrook PDF · Version 0.3.9 (Beta)");

  ASSERT_TRUE(press(program, "Jetzt nach Updates suchen"));
  const std::string offline = "Update-Prüfung gerade nicht erreichbar (offline oder Update-Server noch nicht online).";
  EXPECT_TRUE(eventually([&] { return text_of(program, ".settings-update-box .a11y-update-note") == offline; },
                         std::chrono::seconds(90)))
      << text_of(program, ".settings-update-box");
  EXPECT_EQ(text_of(program, ".settings-update-box .a11y-update-ready"), "");
  EXPECT_TRUE(program.running());
}

TEST(SettingsAbout, UpdateTestBuildOffersTheNewVersionAndInstallsIt) {
  const fs::path update_dir = TORMELBROOK_UPDATE_E2E_DIR;
  const fs::path record = update_dir / "installer-start.txt";
  const std::vector<std::uint8_t> setup = {'M', 'Z', 0x90, 0x00, 'n', 'e', 'u'};
  LoopbackUpdateServer server;
  MinisignPeer peer{update_dir / "update.pub", update_dir / "update.key"};
  TemporaryFolder temporary;
  fs::copy_file(server.ca_bundle(), update_dir / "ca.crt", fs::copy_options::overwrite_existing);
  fs::remove(record);
  server.put_file("setup.exe", setup);
  const std::string host = std::string("https://") + LoopbackUpdateServer::TEST_HOST;
  json manifest = {{"version", "0.4.0"},
                   {"notes", "Schneller speichern"},
                   {"pub_date", "2026-05-01T10:00:00Z"},
                   {"platforms",
                    {{"windows-x86_64",
                      {{"url", host + "/downloads/setup.exe"}, {"signature", peer.sign_base64(setup, "timestamp:1")}}}}}};
  server.set_routes({{"/updates/tormelbrook-pdf/latest.json", {{"body", manifest.dump()}}},
                     {"/downloads/setup.exe", {{"file", "setup.exe"}}}});

  DesktopProgram program({
      .binary = TORMELBROOK_UPDATE_APP_E2E_PROGRAM,
      // Only the made-up host goes through the proxy; WebKitWebDriver's own connection stays direct.
      .environment = {{"https_proxy", server.proxy_url()},
                      {"http_proxy", server.proxy_url()},
                      {"no_proxy", "127.0.0.1,localhost"},
                      {"NO_PROXY", "127.0.0.1,localhost"},
                      {"TMPDIR", temporary.path().string()}},
  });
  open_about(program);
  ASSERT_TRUE(press(program, "Jetzt nach Updates suchen")) << text_of(program, ".settings-update-box");
  ASSERT_TRUE(eventually([&] { return !text_of(program, ".a11y-update-ready").empty(); }, std::chrono::seconds(60)))
      << text_of(program, ".settings-update-box") << program.standard_error();
  EXPECT_EQ(text_of(program, ".a11y-update-ready > span"), "Neue Version 0.4.0 verfügbar.");
  // The release notes are never shown.
  EXPECT_EQ(text_of(program, ".settings-update-box").find("Schneller"), std::string::npos);

  // "Jetzt aktualisieren" downloads, checks the signature and hands the setup over; the program ends.
  ASSERT_TRUE(press(program, "Jetzt aktualisieren"));
  EXPECT_EQ(program.wait_for_exit(std::chrono::seconds(60)), 0) << program.standard_error();
  ASSERT_TRUE(fs::exists(record));
  std::ifstream lines(record);
  std::string started;
  std::getline(lines, started);
  EXPECT_EQ(read_file(started), std::string(setup.begin(), setup.end()));
}
