#include "lib/update/update_trial.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>

#include "lib/system_calls.hpp"

namespace tormelbrook::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TRIAL_INSTALLED = "installed";
constexpr std::string_view TRIAL_STARTED = "started";

// The session on trial: its lock on the record, and its program.
int held_trial_record = -1;
fs::path held_trial_program;

std::string trial_record_text(std::string_view state, const struct stat& program) {
  return std::string(state) + " " + std::to_string(program.st_dev) + " " + std::to_string(program.st_ino) + "\n";
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the record open at `fd` is still the one at `path` (a later update may have put another there).
bool record_still_at(int fd, const fs::path& path) {
  struct stat open_record {}, named {};
  return ::fstat(fd, &open_record) == 0 && ::stat(path.c_str(), &named) == 0 && same_inode(open_record, named);
}

bool rewrite_record(int fd, const std::string& text) {
  return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
}

}  // namespace

fs::path previous_program_path(const fs::path& program) {
  return program.parent_path() / (program.filename().string() + ".previous");
}

fs::path trial_record_path(const fs::path& program) {
  return program.parent_path() / ("." + program.filename().string() + ".update-trial");
}

Expected<ReplacedProgram> begin_trial(const ReplacedProgram& replaced) {
  if (!replaced.former) return replaced;
  const fs::path& program = replaced.program;
  struct stat new_program {};
  if (::stat(program.c_str(), &new_program) != 0) return Failure{"stat " + program.string() + ": " + std::strerror(errno)};

  // The record names the new program's file, so that a program installed over it by other means
  // is not taken for the one on trial.
  const fs::path record = trial_record_path(program);
  std::string temporary = record.string() + "-XXXXXX";
  FileDescriptor out = system_calls::create_file_from_pattern(temporary);
  if (!out.valid()) return Failure{"create " + temporary + ": " + std::strerror(errno)};
  const std::string text = trial_record_text(TRIAL_INSTALLED, new_program);
  const bool written = system_calls::write_all(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) &&
                       system_calls::sync(out) && out.close();
  if (!written || ::rename(temporary.c_str(), record.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return Failure{"the update's record could not be written beside " + program.string()};
  }

  const fs::path previous = previous_program_path(program);
  if (::rename(replaced.former->c_str(), previous.c_str()) != 0) {
    ::unlink(record.c_str());
    return Failure{"the former program could not be kept as " + previous.string() + ": " + std::strerror(errno)};
  }
  system_calls::sync_folder(program.parent_path());
  return ReplacedProgram{program, previous};
}

void abandon_trial(const ReplacedProgram& replaced) {
  restore_former_program(replaced);
  ::unlink(trial_record_path(replaced.program).c_str());
  system_calls::sync_folder(replaced.program.parent_path());
}

TrialStart check_trial_at_start(const fs::path& program) {
  const fs::path record = trial_record_path(program);
  const int fd = ::open(record.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return TrialStart::none;
  // Held: another session is the trial, and this one only runs beside it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return TrialStart::none;
  }
  char buffer[160] = {};
  const ssize_t length = ::pread(fd, buffer, sizeof buffer - 1, 0);
  std::istringstream fields(std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0));
  std::string state;
  unsigned long long device = 0, inode = 0;
  fields >> state >> device >> inode;
  struct stat current {};
  const bool on_record = fields && ::stat(program.c_str(), &current) == 0 && current.st_dev == device &&
                         current.st_ino == inode && record_still_at(fd, record);
  if (on_record && state == TRIAL_INSTALLED && rewrite_record(fd, trial_record_text(TRIAL_STARTED, current))) {
    held_trial_record = fd;
    held_trial_program = program;
    return TrialStart::on_trial;
  }
  TrialStart outcome = TrialStart::none;
  if (on_record && state == TRIAL_STARTED) {
    // The new program's last session ended without a normal close: the previous one comes back.
    if (::rename(previous_program_path(program).c_str(), program.c_str()) == 0) outcome = TrialStart::restored;
  }
  // A record of another program file (installed over the trial by other means) is void.
  if (record_still_at(fd, record)) ::unlink(record.c_str());
  system_calls::sync_folder(program.parent_path());
  ::close(fd);
  return outcome;
}

void end_trial_session(bool proven) {
  if (held_trial_record < 0) return;
  const fs::path record = trial_record_path(held_trial_program);
  if (record_still_at(held_trial_record, record)) {
    struct stat current {};
    if (!proven) {
      // Nothing proven either way: the next start is the trial again.
      if (::stat(held_trial_program.c_str(), &current) == 0) rewrite_record(held_trial_record, trial_record_text(TRIAL_INSTALLED, current));
    } else {
      ::unlink(previous_program_path(held_trial_program).c_str());
      ::unlink(record.c_str());
      system_calls::sync_folder(held_trial_program.parent_path());
    }
  }
  ::close(held_trial_record);
  held_trial_record = -1;
}

}  // namespace tormelbrook::update
