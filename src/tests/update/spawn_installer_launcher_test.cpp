/*
 * Tests the Linux installer launcher. start(file, parameters) runs the file with the whole
 * parameter text passed as a single argument and no shell, and returns false when the file cannot
 * be run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/linux/spawn_installer_launcher.hpp"
#include "tests/test_files.hpp"

using tormelbrook::platform::SpawnInstallerLauncher;
using tormelbrook::test_files::TemporaryFolder;
namespace fs = std::filesystem;

TEST(SpawnInstallerLauncher, StartsTheFileWithTheParameterTextAsOneArgumentAndNoShell) {
  TemporaryFolder folder;
  SpawnInstallerLauncher launcher;
  // One argument, blank and quote included: no shell splits or interprets it.
  fs::path made = folder.path() / "a \"b\" $HOME;c.txt";
  // touch creates the file only if the odd name arrives intact, with its blank, quotes, $HOME and
  // semicolon left uninterpreted.
  ASSERT_TRUE(launcher.start("/usr/bin/touch", made.string()));
  // The started program runs on its own, so the test polls up to 100 times at 50 ms, which is
  // about five seconds, for the file to appear.
  for (int i = 0; i < 100 && !fs::exists(made); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(made));
}

TEST(SpawnInstallerLauncher, ReportsWhatCannotBeStarted) {
  TemporaryFolder folder;
  SpawnInstallerLauncher launcher;
  EXPECT_FALSE(launcher.start((folder.path() / "missing.exe").string(), "/P /UPDATE"));
  // A Windows setup, even when marked executable, is no program here.
  fs::path setup = folder.path() / "Tormelbrook PDF-0.4.0-installer.exe";
  std::ofstream(setup, std::ios::binary) << "MZ\x90\x00 not for this system";
  ::chmod(setup.c_str(), 0700);
  // The execute bit set above must not make start report success for content this system cannot
  // run.
  EXPECT_FALSE(launcher.start(setup.string(), "/P /UPDATE /R /ARGS"));
  EXPECT_FALSE(launcher.start("msiexec.exe", "/i \"x.msi\""));
}
