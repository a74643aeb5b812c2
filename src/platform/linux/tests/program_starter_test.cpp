#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "program_starter.hpp"
#include "tests/test_files.hpp"

using tormelbrook::linux_host::SpawnProgramStarter;
using tormelbrook::test_files::read_file;
using tormelbrook::test_files::TemporaryFolder;
namespace fs = std::filesystem;

TEST(SpawnProgramStarter, StartsTheProgramWithEachArgumentAsItIsAndNoShell) {
  TemporaryFolder folder;
  const fs::path record = folder.path() / "arguments";
  // Writes its own arguments one a line: $0 is the path it was started under.
  const fs::path program = folder.write("programm mit blank", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/arguments.tmp\"\n"
                                                                 "mv \"$(dirname \"$0\")/arguments.tmp\" \"$(dirname \"$0\")/arguments\"\n");
  ::chmod(program.c_str(), 0700);
  SpawnProgramStarter starter;
  ASSERT_TRUE(starter.start(program, {"/home/anna/Meine Dateien/a.pdf", "$HOME;b \"c\".pdf", ""}));
  for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_file(record), program.string() + "\n/home/anna/Meine Dateien/a.pdf\n$HOME;b \"c\".pdf\n\n");
}

TEST(SpawnProgramStarter, HandsOverNoOpenFileButTheStandardThree) {
  TemporaryFolder folder;
  // Open without close-on-exec, as a library might leave one.
  const int leaked = ::open(folder.write("offen", "x").c_str(), O_RDONLY);
  ASSERT_GE(leaked, 3);
  const fs::path program = folder.write("check", "#!/bin/sh\n[ -e /proc/self/fd/$1 ] && r=offen || r=zu\n"
                                                 "echo $r > \"$(dirname \"$0\")/answer.tmp\"\n"
                                                 "mv \"$(dirname \"$0\")/answer.tmp\" \"$(dirname \"$0\")/answer\"\n");
  ::chmod(program.c_str(), 0700);
  SpawnProgramStarter starter;
  ASSERT_TRUE(starter.start(program, {std::to_string(leaked)}));
  for (int i = 0; i < 200 && !fs::exists(folder.path() / "answer"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(leaked);
  EXPECT_EQ(read_file(folder.path() / "answer"), "zu\n");
}

TEST(SpawnProgramStarter, ReportsWhatCannotBeStarted) {
  TemporaryFolder folder;
  SpawnProgramStarter starter;
  EXPECT_FALSE(starter.start(folder.path() / "fehlt", {}));
  // A Windows setup, even when marked executable, is no program here.
  const fs::path setup = folder.write("setup.exe", std::string("MZ\x90\x00 not for this system", 25));
  ::chmod(setup.c_str(), 0700);
  EXPECT_FALSE(starter.start(setup, {}));
  // Nor is a file without the right to run it.
  const fs::path plain = folder.write("plain", "#!/bin/sh\nexit 0\n");
  ::chmod(plain.c_str(), 0600);
  EXPECT_FALSE(starter.start(plain, {})) << "(as root the execute bit still counts)";
}
