#include <gtest/gtest.h>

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
  EXPECT_EQ(running.wait_for_exit(std::chrono::seconds(60)), 0) << running.standard_error();
  EXPECT_TRUE(read_file(program) == release) << "the program file is the new release";
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  EXPECT_EQ(std::distance(fs::directory_iterator(installed.path()), {}), 1) << "nothing is left beside the program";
  EXPECT_TRUE(fs::is_empty(temporary.path())) << "the download leaves nothing behind";

  // The process that runs now is the new program, started with the same arguments.
  ASSERT_TRUE(eventually([&] { return !processes_running(program).empty(); }));
  started = processes_running(program);
  ASSERT_EQ(started.size(), 1u);
  std::vector<std::string> restarted = arguments_of(started[0]);
  EXPECT_EQ(std::vector<std::string>(restarted.begin() + 1, restarted.end()),
            std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  AttachedProgram after(running.inspector_address(), running.home() / "attached-driver.log");
  InvokeResult info = after.invoke("desktop_app_info");
  ASSERT_TRUE(info.resolved) << info.rejection;
  EXPECT_EQ(info.value_json, R"({"version":"0.4.0","distribution":"desktop","updaterConfigured":true})");
  // It is up to date now.
  InvokeResult again = after.invoke("check_for_update");
  EXPECT_EQ(json::parse(again.value_json)["status"], "up-to-date");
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
  EXPECT_EQ(info.value_json, R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true})");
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
