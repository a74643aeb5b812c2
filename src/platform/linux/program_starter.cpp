#include "program_starter.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <glib.h>

#include "lib/file_descriptor.hpp"
#include "lib/update/start_confirmation.hpp"
#include "raw_descriptor.hpp"
#include "startup_environment.hpp"

namespace tormelbrook::linux_host {

namespace {

using system_calls::RawDescriptor;

// The number under which the new program gets the confirmation's write end.
constexpr int START_CONFIRMATION_FD = 3;

class SpawnedProgram final : public StartedProgram {
 public:
  SpawnedProgram(pid_t pid, FileDescriptor confirmations) : pid_(pid), confirmations_(std::move(confirmations)) {}

  Confirmation wait_for_confirmation(std::chrono::milliseconds limit) override {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Confirmation::timed_out;
      pollfd waiting{RawDescriptor::of(confirmations_), POLLIN, 0};
      const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Confirmation::ended;
      if (ready == 0) continue;
      char confirmed = 0;
      ssize_t got;
      do {
        got = ::read(RawDescriptor::of(confirmations_), &confirmed, 1);
      } while (got < 0 && errno == EINTR);
      // Nothing to read: every holder of the write end has closed it, the program has ended.
      return got == 1 ? Confirmation::confirmed : Confirmation::ended;
    }
  }

  void stop() override {
    // The program leads a session of its own, with everything it started in its group.
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_;
  FileDescriptor confirmations_;
};

}  // namespace

std::unique_ptr<StartedProgram> SpawnProgramStarter::start(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments) {
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;
  FileDescriptor confirmations = RawDescriptor::owning(pipe_fds[0]);
  FileDescriptor confirm_end = RawDescriptor::owning(pipe_fds[1]);

  gchar** environment = environment_for_other_programs();
  environment = g_environ_setenv(environment, std::string(update::START_CONFIRMATION_VARIABLE).c_str(),
                                 std::to_string(START_CONFIRMATION_FD).c_str(), TRUE);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // Nothing of this program's open files and connections goes over: the standard three and the
  // confirmation's write end (dup2 leaves the copy open across exec).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, RawDescriptor::of(confirm_end), START_CONFIRMATION_FD);
  posix_spawn_file_actions_addclosefrom_np(&actions, START_CONFIRMATION_FD + 1);
  pid_t child = 0;
  // glibc reports a program that cannot be executed as the spawn's own failure.
  const int result = posix_spawn(&child, texts.front().c_str(), &actions, &attributes, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  g_strfreev(environment);
  if (result != 0) return nullptr;
  // Only the new program holds the write end now: its end reads as the pipe's end.
  confirm_end.close();
  return std::make_unique<SpawnedProgram>(child, std::move(confirmations));
}

std::optional<std::filesystem::path> own_program_file() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.string().ends_with(" (deleted)")) return std::nullopt;
  return path;
}

void start_in_place_of_this_process(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> texts = arguments;
  if (texts.empty()) texts.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
}

}  // namespace tormelbrook::linux_host
