#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <unistd.h>

#include "lib/update/update_trial.hpp"
#include "tests/test_files.hpp"

using namespace tormelbrook;
using namespace tormelbrook::update;
using test_files::read_file;
using test_files::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

const std::string TRIAL_FORMER = "\x7F" "ELF 0.3.9";
const std::string TRIAL_RELEASE = "\x7F" "ELF 0.4.0";

// How a session of the program ends.
enum class SessionEnd {
  closed_after_page,
  closed_before_page,  // or a start refused with a message (no display)
  crashed,
};

// A folder with the program just updated: 0.4.0 in its place, 0.3.9 under the temporary name the
// replacement leaves it at, then the trial begun.
struct UpdatedProgram {
  TemporaryFolder installed;
  fs::path program = installed.write("tormelbrook-pdf", TRIAL_RELEASE);

  UpdatedProgram() {
    const fs::path former = installed.write(".tormelbrook-pdf.update-abc123", TRIAL_FORMER);
    auto kept = begin_trial(ReplacedProgram{program, former});
    if (!kept) throw std::runtime_error(kept.error());
    if (kept->former != installed.path() / "tormelbrook-pdf.previous") throw std::runtime_error("kept elsewhere");
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string record() const { return read_file(installed.path() / ".tormelbrook-pdf.update-trial"); }
};

// One session in a process of its own, as each start of the program is: what its start found.
TrialStart trial_session(const fs::path& program, SessionEnd end) {
  const pid_t child = ::fork();
  if (child == 0) {
    const TrialStart found = check_trial_at_start(program);
    if (end != SessionEnd::crashed) end_trial_session(end == SessionEnd::closed_after_page);
    ::_exit(static_cast<int>(found));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return static_cast<TrialStart>(WEXITSTATUS(status));
}

const std::vector<std::string> TRIAL_FILES = {".tormelbrook-pdf.update-trial", "tormelbrook-pdf", "tormelbrook-pdf.previous"};

}  // namespace

TEST(UpdateTrial, TheNewProgramProvesItselfOverOneWholeSession) {
  UpdatedProgram updated;
  EXPECT_EQ(updated.entries(), TRIAL_FILES);
  EXPECT_EQ(read_file(updated.installed.path() / "tormelbrook-pdf.previous"), TRIAL_FORMER);
  EXPECT_TRUE(updated.record().starts_with("installed ")) << updated.record();

  // A window closed before its page showed, or a start without a display, proves nothing either way.
  EXPECT_EQ(trial_session(updated.program, SessionEnd::closed_before_page), TrialStart::on_trial);
  EXPECT_EQ(updated.entries(), TRIAL_FILES);
  EXPECT_TRUE(updated.record().starts_with("installed ")) << updated.record();

  EXPECT_EQ(trial_session(updated.program, SessionEnd::closed_after_page), TrialStart::on_trial);
  EXPECT_EQ(updated.entries(), std::vector<std::string>{"tormelbrook-pdf"});
  EXPECT_EQ(read_file(updated.program), TRIAL_RELEASE);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::none) << "proven once, kept for good";
  EXPECT_EQ(read_file(updated.program), TRIAL_RELEASE);
}

TEST(UpdateTrial, ASessionThatEndsWithoutANormalCloseBringsThePreviousProgramBack) {
  UpdatedProgram updated;
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::on_trial);
  EXPECT_EQ(updated.entries(), TRIAL_FILES);
  EXPECT_TRUE(updated.record().starts_with("started ")) << updated.record();

  EXPECT_EQ(trial_session(updated.program, SessionEnd::closed_after_page), TrialStart::restored);
  EXPECT_EQ(updated.entries(), std::vector<std::string>{"tormelbrook-pdf"});
  EXPECT_EQ(read_file(updated.program), TRIAL_FORMER);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::none);
  EXPECT_EQ(read_file(updated.program), TRIAL_FORMER);
}

// The program may run twice at once: a second start while the trial's session runs is no sign of
// failure, and takes no part in the trial.
TEST(UpdateTrial, ASecondStartBesideTheRunningTrialLeavesItAlone) {
  UpdatedProgram updated;
  int ready[2], finish[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(finish), 0);
  const pid_t trial = ::fork();
  if (trial == 0) {
    const TrialStart found = check_trial_at_start(updated.program);
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(finish[0], &byte, 1);
    end_trial_session(true);
    ::_exit(static_cast<int>(found));
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::none);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::closed_after_page), TrialStart::none);
  EXPECT_EQ(updated.entries(), TRIAL_FILES);
  EXPECT_EQ(read_file(updated.program), TRIAL_RELEASE);

  ASSERT_EQ(::write(finish[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(trial, &status, 0);
  EXPECT_EQ(static_cast<TrialStart>(WEXITSTATUS(status)), TrialStart::on_trial);
  EXPECT_EQ(updated.entries(), std::vector<std::string>{"tormelbrook-pdf"});
  for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
}

// A program installed over the trial by other means (make install) is not the one on trial: a
// failed trial does not replace it.
TEST(UpdateTrial, AProgramInstalledOverTheTrialIsLeftAlone) {
  UpdatedProgram updated;
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::on_trial);
  const fs::path fresh = updated.installed.write("fresh", "\x7F" "ELF 0.5.0");
  fs::rename(fresh, updated.program);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::none);
  EXPECT_EQ(read_file(updated.program), "\x7F" "ELF 0.5.0");
  EXPECT_FALSE(fs::exists(updated.installed.path() / ".tormelbrook-pdf.update-trial"));
}

TEST(UpdateTrial, AnAbandonedTrialPutsTheFormerProgramBackAndLeavesNothing) {
  UpdatedProgram updated;
  abandon_trial(ReplacedProgram{updated.program, updated.installed.path() / "tormelbrook-pdf.previous"});
  EXPECT_EQ(updated.entries(), std::vector<std::string>{"tormelbrook-pdf"});
  EXPECT_EQ(read_file(updated.program), TRIAL_FORMER);
  EXPECT_EQ(trial_session(updated.program, SessionEnd::crashed), TrialStart::none);
}
