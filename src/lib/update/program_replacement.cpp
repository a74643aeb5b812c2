#include "lib/update/program_replacement.hpp"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "lib/system_calls.hpp"

namespace tormelbrook::update {
namespace {

namespace fs = std::filesystem;

std::string errno_failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool folder_takes_new_program(const fs::path& program) {
  const fs::path folder = program.parent_path();
  return system_calls::may_change_names_in(folder.empty() ? fs::path(".") : folder);
}

Expected<ReplacedProgram> replace_program_file(const fs::path& program, const ByteSource& source,
                                               std::uint64_t offset, std::uint64_t length) {
  struct stat current {};
  if (::stat(program.c_str(), &current) != 0) return Failure{errno_failure("stat " + program.string())};
  if (!S_ISREG(current.st_mode)) return Failure{"the program is no plain file"};

  const fs::path folder = program.parent_path();
  std::string temporary = (folder / ("." + program.filename().string() + ".update-XXXXXX")).string();
  FileDescriptor out = system_calls::create_file_from_pattern(temporary);
  if (!out.valid()) return Failure{errno_failure("create beside " + program.string())};
  const auto give_up = [&](const std::string& why) -> Expected<ReplacedProgram> {
    ::unlink(temporary.c_str());
    return Failure{why};
  };
  if (!copy_to_file(source, offset, length, out)) return give_up(errno_failure("write " + temporary));
  // Executable like the program it replaces; never set-user or set-group.
  if (!system_calls::set_permissions(out, (current.st_mode & 0777) | S_IRUSR | S_IXUSR)) return give_up(errno_failure("chmod"));
  // The new program is on the disk before its name is: a crash cannot leave a program half written.
  if (!system_calls::sync(out)) return give_up(errno_failure("sync " + temporary));
  if (!out.close()) return give_up(errno_failure("close " + temporary));

  ReplacedProgram replaced{program, fs::path(temporary)};
  // Exchanged, the former program stays under the temporary name, to come back if the new one
  // cannot start; where the file system cannot exchange, a rename replaces it for good.
  if (const auto exchange = system_calls::exchange_names(temporary, program); exchange != system_calls::Exchange::exchanged) {
    if (exchange == system_calls::Exchange::failed) return give_up(errno_failure("exchange " + program.string()));
    if (::rename(temporary.c_str(), program.c_str()) != 0) return give_up(errno_failure("rename " + program.string()));
    replaced.former.reset();
  }
  system_calls::sync_folder(folder);
  return replaced;
}

void restore_former_program(const ReplacedProgram& replaced) {
  if (!replaced.former) return;
  if (system_calls::exchange_names(*replaced.former, replaced.program) == system_calls::Exchange::exchanged) {
    ::unlink(replaced.former->c_str());
  }
}

}  // namespace tormelbrook::update
