// The settings dialog's about section inside the real program, driven like a user through the page:
// the shipped program (whose update address cannot be reached here) and the update test build with
// the built front end, answered by the loopback update source.
#include <gtest/gtest.h>

#include "desktop_program.hpp"
#include "installed_update_build.hpp"

using namespace tormelbrook::e2e;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string text_of(DesktopProgram& program, const std::string& selector) {
  json text = program.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", json::array({selector}));
  return text.is_string() ? text.get<std::string>() : "";
}

// Opens "Einstellungen" and its section "Über die App".
void open_about(DesktopProgram& program) {
  ASSERT_TRUE(program.click("Einstellungen")) << program.standard_error();
  ASSERT_TRUE(program.click("Über die App", ".settings-nav"));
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

  ASSERT_TRUE(program.click("Jetzt nach Updates suchen"));
  const std::string offline = "Update-Prüfung gerade nicht erreichbar (offline oder Update-Server noch nicht online).";
  EXPECT_TRUE(eventually([&] { return text_of(program, ".settings-update-box .a11y-update-note") == offline; },
                         std::chrono::seconds(90)))
      << text_of(program, ".settings-update-box");
  EXPECT_EQ(text_of(program, ".settings-update-box .a11y-update-ready"), "");
  EXPECT_TRUE(program.running());
}

TEST(SettingsAbout, UpdateTestBuildOffersTheNewVersionAndInstallsIt) {
  // The update test build with the built front end, installed in a folder of the user's own; the
  // loopback source offers 0.4.0 for this system as a signed package in the released form.
  InstalledUpdateBuild build(TORMELBROOK_UPDATE_APP_E2E_PROGRAM);
  TemporaryFolder packing;
  const auto package = zipped_release(packing);
  build.announce(package, package);

  DesktopProgram program(build.options());
  open_about(program);
  ASSERT_TRUE(program.click("Jetzt nach Updates suchen")) << text_of(program, ".settings-update-box");
  ASSERT_TRUE(eventually([&] { return !text_of(program, ".a11y-update-ready").empty(); }, std::chrono::seconds(60)))
      << text_of(program, ".settings-update-box") << program.standard_error();
  EXPECT_EQ(text_of(program, ".a11y-update-ready > span"), "Neue Version 0.4.0 verfügbar.");
  // The release notes are never shown.
  EXPECT_EQ(text_of(program, ".settings-update-box").find("Schneller"), std::string::npos);

  // "Jetzt aktualisieren" downloads, checks the signature, puts the new program in place of the
  // old one and starts it; the old one ends.
  ASSERT_TRUE(program.click("Jetzt aktualisieren"));
  EXPECT_EQ(program.wait_for_exit(std::chrono::seconds(120)), 0) << program.standard_error();
  EXPECT_TRUE(read_file(build.program) == read_file(packing.path() / "tormelbrook-pdf")) << "the program file is the new release";
  EXPECT_TRUE(read_file(build.previous) == read_file(TORMELBROOK_UPDATE_APP_E2E_PROGRAM))
      << "the previous program is kept until the new one has proven itself";
  ASSERT_TRUE(eventually([&] { return !processes_running(build.program).empty(); }));
  build.started = processes_running(build.program);
  EXPECT_EQ(build.started.size(), 1u);
}
