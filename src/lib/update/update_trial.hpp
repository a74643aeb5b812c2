#pragma once

#include <filesystem>
#include <optional>

#include "lib/command_outcome.hpp"
#include "lib/update/program_replacement.hpp"

// An installed update is on trial until it has proven itself over one whole session: started,
// its page shown, its window closed normally. Until then the program it replaced stays beside it
// as `<program>.previous`, and a record `.<program>.update-trial` says how far the trial has come:
// "installed" (not yet started) or "started" (a session runs, or ended without a normal close).
// The session on trial holds a lock on the record for its whole life, so a crash, which leaves the
// record "started" and the lock free, is told apart from a session that is still running.
namespace tormelbrook::update {

std::filesystem::path previous_program_path(const std::filesystem::path& program);
std::filesystem::path trial_record_path(const std::filesystem::path& program);

// After the new program took the place of the old one (`replaced.former` holds the old one):
// keeps the old one as the previous program and puts the new one on trial. Answers the
// replacement with `former` at its new place. A file system that could not keep the old one
// (`former` empty) gives no trial, and nothing is done.
Expected<ReplacedProgram> begin_trial(const ReplacedProgram& replaced);

// The new program could not start: the previous one is put back and the trial ends.
void abandon_trial(const ReplacedProgram& replaced);

// What the start of the program found.
enum class TrialStart {
  none,      // no trial, or another session of it runs
  on_trial,  // this session is the new program's trial
  restored,  // the trial had failed: the previous program is back at `program`, to be started
};

// Runs at the start of every session of the program at `program` (not for --help or --version),
// before any other thread runs.
TrialStart check_trial_at_start(const std::filesystem::path& program);

// At the end of a session that was not cut off (its window closed, or its start refused with a
// message), when this session is the trial: `proven` when its window was closed normally after its
// page had shown, and the previous program then goes; otherwise nothing is proven either way and
// the next start is the trial again.
void end_trial_session(bool proven);

}  // namespace tormelbrook::update
