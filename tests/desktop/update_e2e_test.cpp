#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop_program.hpp"
#include "installed_update_build.hpp"
#include "tests/update/zip_fixture.hpp"

using namespace tormelbrook::e2e;
using tormelbrook::update::test_support::LoopbackUpdateServer;
using tormelbrook::update::test_support::make_zip;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string HOST = std::string("https://") + LoopbackUpdateServer::TEST_HOST;
const std::string PACKAGE_PATH = InstalledUpdateBuild::PACKAGE_PATH;

// The update test build with the small test page, updated through the shell's calls.
class UpdateEndToEnd : public ::testing::Test, protected InstalledUpdateBuild {
 protected:
  UpdateEndToEnd() : InstalledUpdateBuild(TORMELBROOK_UPDATE_E2E_PROGRAM) {}
};

}  // namespace

TEST_F(UpdateEndToEnd, InstallsTheNewProgramWhichThenRunsInItsPlace) {
  TemporaryFolder packing;
  const auto package = zipped_release(packing);
  announce(package, package);
  DesktopProgram running(options({"/home/anna/Meine Dateien/a.pdf", "--flag"}));
  const std::vector<std::string> arguments = arguments_of(running.pid());
  ASSERT_EQ(arguments.size(), 3u);

  InvokeResult check = running.invoke("check_for_update");
  ASSERT_TRUE(check.resolved) << check.rejection;
  EXPECT_EQ(check.value_json, R"({"status":"available","version":"0.4.0","notes":"Schneller speichern","message":null})");

  // The page's call is never answered: the program ends once the new one has started.
  running.execute("window.tormelbrookShell.invoke('install_update', {}); return true;");
  EXPECT_EQ(running.wait_for_exit(std::chrono::seconds(120)), 0) << running.standard_error();
  EXPECT_TRUE(read_file(program) == read_file(packing.path() / "tormelbrook-pdf")) << "the program file is the new release";
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  // The former program stays beside it until the new one has proven itself.
  EXPECT_TRUE(read_file(previous) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM)) << "the previous program is kept";
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 3);
  EXPECT_TRUE(fs::is_empty(temporary.path())) << "the download leaves nothing behind";

  // The process that runs now is the new program, started with the same arguments. (It cannot be
  // reached through WebDriver: it started while the former program still held the inspector's
  // port, which the former one keeps until the new one has confirmed its start.)
  ASSERT_TRUE(eventually([&] { return !processes_running(program).empty(); }));
  started = processes_running(program);
  ASSERT_EQ(started.size(), 1u);
  std::vector<std::string> restarted = arguments_of(started[0]);
  EXPECT_EQ(std::vector<std::string>(restarted.begin() + 1, restarted.end()),
            std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  struct stat running_file {}, program_file {};
  ASSERT_EQ(::stat(("/proc/" + std::to_string(started[0]) + "/exe").c_str(), &running_file), 0);
  ASSERT_EQ(::stat(program.c_str(), &program_file), 0);
  EXPECT_EQ(running_file.st_ino, program_file.st_ino) << "it runs the program file that is there now";
  auto [code, version] = run_directly(program, {"--version"}, {});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(version, "Tormelbrook PDF 0.4.0\n");

  // Its window closed normally, the new program has proven itself: the previous one goes.
  // (The window manager's close reaches every window of the program's title.)
  ASSERT_TRUE(eventually([&] { return fs::exists(trial_record) && read_file(trial_record).starts_with("started "); }));
  running.close_window_like_a_user();
  ASSERT_TRUE(eventually([&] { return processes_running(program).empty(); }));
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1) << "nothing is left beside the program";
  EXPECT_TRUE(read_file(program) == read_file(packing.path() / "tormelbrook-pdf"));
}

// A signed update whose program shows its page and then ends, at every start: the update itself
// looks done, but the next start brings the previous program back, which then runs as before.
TEST_F(UpdateEndToEnd, ANewProgramThatEndsAfterItsWindowGivesWayToThePreviousOne) {
  TemporaryFolder packing;
  const auto package = zipped_release(packing, TORMELBROOK_UPDATE_E2E_FAILING_RELEASE);
  announce(package, package);
  {
    DesktopProgram running(options({}));
    running.execute("window.tormelbrookShell.invoke('install_update', {}); return true;");
    EXPECT_EQ(running.wait_for_exit(std::chrono::seconds(120)), 0) << running.standard_error();
  }
  ASSERT_TRUE(eventually([&] { return processes_running(program).empty(); })) << "the new program ends by itself";
  EXPECT_TRUE(read_file(program) == read_file(packing.path() / "tormelbrook-pdf")) << "the update was installed";
  EXPECT_TRUE(read_file(previous) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM));
  EXPECT_TRUE(read_file(trial_record).starts_with("started ")) << read_file(trial_record);

  DesktopProgram again(options({}));
  InvokeResult info = again.invoke("desktop_app_info");
  EXPECT_EQ(nlohmann::json::parse(info.value_json)["version"], "0.3.9") << again.standard_error();
  EXPECT_NE(again.standard_error().find("Das Update wurde zurückgenommen, die vorige Version startet."), std::string::npos);
  EXPECT_TRUE(read_file(program) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM)) << "the previous program is back";
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1) << "nothing is left beside the program";
  EXPECT_EQ(processes_running(program), std::vector<int>{again.pid()});
}

TEST_F(UpdateEndToEnd, ATamperedPackageChangesNothing) {
  const auto package = make_zip({{"tormelbrook-pdf", release}});
  auto tampered = package;
  tampered[tampered.size() / 2] ^= 0x40;  // a byte of the program inside
  announce(tampered, package);
  DesktopProgram running(options({}));

  InvokeResult install = running.invoke("install_update");
  EXPECT_FALSE(install.resolved);
  EXPECT_EQ(install.rejection_type, "string");
  EXPECT_EQ(install.rejection, "Das Update konnte nicht installiert werden.");
  EXPECT_TRUE(running.running());
  EXPECT_TRUE(read_file(program) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM)) << "the program file is unchanged";
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1);
  EXPECT_TRUE(fs::is_empty(temporary.path()));
  EXPECT_EQ(processes_running(program), std::vector<int>{running.pid()});

  // The program still answers as the version it is, and a second try downloads afresh.
  InvokeResult info = running.invoke("desktop_app_info");
  EXPECT_EQ(info.value_json, R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true,"updateEndpoint":"https://updates.tormelbrook.test/updates/tormelbrook-pdf/latest.json"})");
  EXPECT_EQ(running.invoke("install_update").rejection, "Das Update konnte nicht installiert werden.");
  std::size_t downloads = 0;
  for (const auto& request : server.requests()) downloads += request["path"] == PACKAGE_PATH;
  EXPECT_EQ(downloads, 2u);
}

TEST_F(UpdateEndToEnd, RefusesAnOlderPackageServedUnderANewerVersion) {
  // A validly signed package, but signed for an older release: the manifest cannot pass it off
  // as 0.4.0.
  const auto package = make_zip({{"tormelbrook-pdf", release}});
  server.put_file("package.zip", package);
  json manifest = {{"version", "0.4.0"},
                   {"platforms",
                    {{"linux-x86_64",
                      {{"url", HOST + PACKAGE_PATH}, {"signature", peer.sign_base64(package, "timestamp:1\tversion:0.3.8")}}}}}};
  server.set_routes({{"/updates/tormelbrook-pdf/latest.json", {{"body", manifest.dump()}}},
                     {PACKAGE_PATH, {{"file", "package.zip"}}}});
  DesktopProgram running(options({}));
  InvokeResult install = running.invoke("install_update");
  EXPECT_EQ(install.rejection, "Das Update konnte nicht installiert werden.");
  EXPECT_TRUE(read_file(program) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM));
  EXPECT_TRUE(running.running());
}

// A signed package whose program ends at once (as one missing a library does): the former program
// comes back, keeps running and says the update failed; nothing is left beside it.
TEST_F(UpdateEndToEnd, ANewProgramThatEndsAtOnceLeavesTheFormerOneInPlace) {
  TemporaryFolder packing;
  fs::copy_file("/bin/false", packing.path() / "tormelbrook-pdf");
  const fs::path archive = packing.path() / "package.zip";
  ASSERT_EQ(std::system(("cd " + tormelbrook::update::test_support::shell_quote(packing.path().string()) +
                         " && zip -q -0 package.zip tormelbrook-pdf").c_str()),
            0);
  const std::string bytes = read_file(archive);
  const std::vector<std::uint8_t> package(bytes.begin(), bytes.end());
  announce(package, package);
  DesktopProgram running(options({}));

  InvokeResult install = running.invoke("install_update");
  EXPECT_FALSE(install.resolved);
  EXPECT_EQ(install.rejection, "Das Update konnte nicht installiert werden.");
  EXPECT_TRUE(running.running());
  EXPECT_TRUE(read_file(program) == read_file(TORMELBROOK_UPDATE_E2E_PROGRAM)) << "the former program is back";
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1) << "nothing is left beside the program";
  EXPECT_TRUE(fs::is_empty(temporary.path()));
  EXPECT_EQ(processes_running(program), std::vector<int>{running.pid()});
  InvokeResult info = running.invoke("desktop_app_info");
  EXPECT_EQ(nlohmann::json::parse(info.value_json)["version"], "0.3.9");
}
