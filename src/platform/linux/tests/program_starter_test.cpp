#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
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
  // Open without close-on-exec, as a library might leave one; above 3, which the program gets, and
  // above 10, where the shell running the check keeps its own script open.
  const int opened = ::open(folder.write("offen", "x").c_str(), O_RDONLY);
  const int leaked = ::fcntl(opened, F_DUPFD, 100);
  ::close(opened);
  ASSERT_GE(leaked, 100);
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

using Confirmation = tormelbrook::StartedProgram::Confirmation;

namespace {

// Running: neither gone nor a zombie waiting to be reaped.
bool alive(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto state = line.rfind(')');
  return state != std::string::npos && state + 2 < line.size() && line[state + 2] != 'Z';
}

}  // namespace

// The new program confirms its start through descriptor 3, named in its environment; one that
// ends first, or stays silent past the limit, has not confirmed.
TEST(SpawnProgramStarter, LearnsWhetherTheProgramConfirmedItsStart) {
  TemporaryFolder folder;
  struct Case {
    const char* script;
    Confirmation expected;
  };
  const std::vector<Case> cases = {
      {"[ \"$TORMELBROOK_UPDATE_START_FD\" = 3 ] && printf 1 >&3\nsleep 1\n", Confirmation::confirmed},
      {"exit 0\n", Confirmation::ended},
      {"exec 3>&-\nsleep 5\n", Confirmation::ended},
      {"sleep 30\n", Confirmation::timed_out},
  };
  SpawnProgramStarter starter;
  for (const Case& c : cases) {
    const fs::path program = folder.write("neu", std::string("#!/bin/sh\n") + c.script);
    ::chmod(program.c_str(), 0700);
    auto started = starter.start(program, {});
    ASSERT_TRUE(started) << c.script;
    // The silent one gets a short limit; the others answer long before theirs.
    const auto limit = c.expected == Confirmation::timed_out ? std::chrono::milliseconds(300) : std::chrono::seconds(60);
    EXPECT_EQ(started->wait_for_confirmation(limit), c.expected) << c.script;
    started->stop();
  }
}

TEST(SpawnProgramStarter, StopEndsTheProgramAndWhatItStarted) {
  TemporaryFolder folder;
  const fs::path pids = folder.path() / "pids";
  const fs::path program = folder.write("neu", "#!/bin/sh\nsleep 60 &\necho $$ $! > \"" + pids.string() + ".tmp\"\n"
                                               "mv \"" + pids.string() + ".tmp\" \"" + pids.string() + "\"\nwait\n");
  ::chmod(program.c_str(), 0700);
  SpawnProgramStarter starter;
  auto started = starter.start(program, {});
  ASSERT_TRUE(started);
  for (int i = 0; i < 200 && !fs::exists(pids); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int shell = 0, child = 0;
  std::ifstream(pids) >> shell >> child;
  ASSERT_GT(child, 0);
  started->stop();
  EXPECT_FALSE(alive(shell)) << "the program runs on";
  for (int i = 0; i < 100 && alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(alive(child)) << "what it started runs on";
}
