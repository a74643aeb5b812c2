/*
 * Starts an installer through posix_spawn in a session of its own, and gives the launcher the
 * program links in. The child gets this process's whole environment and, with no file actions
 * given, every open descriptor not marked close-on-exec.
 */
#include "platform/linux/spawn_installer_launcher.hpp"

#include <spawn.h>
#include <sys/types.h>

#include <vector>

#include "platform/linux/installer_launcher.hpp"

extern char** environ;

namespace tormelbrook::platform {

// The copies give argv the writable char pointers it needs; an empty parameter text passes no
// argument at all.
bool SpawnInstallerLauncher::start(const std::string& installer, const std::string& parameter_text) {
  std::string file = installer;
  std::string parameters = parameter_text;
  std::vector<char*> argv;
  argv.push_back(file.data());
  if (!parameters.empty()) argv.push_back(parameters.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  // Its own session, so that the installer outlives the program that is about to end.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  int result = posix_spawn(&child, file.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // True only when posix_spawn succeeded; the child is not waited for and its outcome is never
  // seen.
  return result == 0;
}

}  // namespace tormelbrook::platform

namespace tormelbrook::linux_host {

InstallerLauncher& program_installer_launcher() {
  // A function-local static, made on the first call and shared by every later one.
  static platform::SpawnInstallerLauncher launcher;
  return launcher;
}

}  // namespace tormelbrook::linux_host
