#include <fstream>

#include "platform/linux/installer_launcher.hpp"

// The update test build's launcher: it writes down what it was asked to start and reports the
// start as done, so that the program ends with 0 as after a real installer start.
namespace tormelbrook::linux_host {

namespace {

class RecordingInstallerLauncher final : public InstallerLauncher {
 public:
  bool start(const std::string& file, const std::string& parameters) override {
    std::ofstream record(TORMELBROOK_INSTALLER_RECORD, std::ios::trunc);
    record << file << '\n' << parameters << '\n';
    record.flush();
    return static_cast<bool>(record);
  }
};

}  // namespace

InstallerLauncher& program_installer_launcher() {
  static RecordingInstallerLauncher launcher;
  return launcher;
}

}  // namespace tormelbrook::linux_host
