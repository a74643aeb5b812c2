#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/update/http_client.hpp"
#include "lib/application.hpp"
#include "lib/command_outcome.hpp"
#include "lib/update/release_manifest.hpp"
#include "lib/update/byte_source.hpp"
#include "lib/update/semantic_version.hpp"
#include "lib/update/update_target.hpp"
#include "lib/update/updater_settings.hpp"

namespace tormelbrook::update {

// A transfer that moves less than a byte a second for a minute has stalled and ends; a slow one
// that keeps moving finishes.
inline constexpr StallLimit UPDATE_STALL_LIMIT{1, 60};
// A release manifest is a few hundred bytes; an endless answer must not fill the memory.
inline constexpr std::uint64_t MANIFEST_MAX_BYTES = 1 << 20;
// The package is held in memory until its signature holds: generous for an installer, far below
// what would exhaust the memory.
inline constexpr std::uint64_t PACKAGE_MAX_BYTES = 256ULL << 20;

// What the running program tells the update component about itself.
struct ProgramFacts {
  SemanticVersion current_version;
  std::string product_name;
  UpdateTarget target = linux_update_target();
  std::vector<std::string> arguments;  // the process's arguments, the program path first
};


// What an updater needs of the platform and the framework, gathered for one command call. Every
// member is called from the worker thread that runs the command.
struct UpdatePlatform {
  std::shared_ptr<HttpClient> http;
  InstallerLauncher* launcher = nullptr;
  ProgramStarter* program_starter = nullptr;
  std::function<std::optional<std::filesystem::path>()> executable_path;
  std::function<std::optional<std::filesystem::path>()> temporary_folder;  // the user's temporary folder
  std::function<std::optional<std::string>()> system_root;
  std::function<void()> cleanup_before_exit;
  std::function<void()> exit_process;  // ends the process with exit code 0; returns only in tests
};

// A newer release, found by one check and used by one install.
struct AvailableUpdate {
  std::string version;          // the announced version without leading letters "v"
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  std::string download_url;
  std::string signature;        // Base64 text of the minisign signature file
  nlohmann::json manifest;
};

using ProgressCallback = std::function<void(std::size_t piece_length, std::optional<std::uint64_t> total)>;
using FinishedCallback = std::function<void()>;

// One check, and possibly one install, for one command call; nothing of it outlives the call.
class Updater {
 public:
  Updater(std::shared_ptr<const UpdaterSettings> settings, std::shared_ptr<const ProgramFacts> program,
          UpdatePlatform platform);

  // An update when the manifest announces a newer version, nullopt when it does not.
  Expected<std::optional<AvailableUpdate>> check() const;

  // Downloads and verifies the package, then hands it over as the target says (starts the
  // Windows installer, or puts the new program in the running one's place and starts it), then
  // ends the process. It comes back with a failure, or (only when `exit_process` returns) with true.
  Expected<bool> download_and_install(const AvailableUpdate& update, const ProgressCallback& on_progress,
                                     const FinishedCallback& on_finished) const;

  // The first step of the above alone: the package in a file without a name, not yet checked.
  Expected<PackageFile> download(const AvailableUpdate& update, const ProgressCallback& on_progress,
                                 const FinishedCallback& on_finished) const;

 private:
  Expected<bool> start_windows_installer(const AvailableUpdate& update, const PackageFile& package) const;
  Expected<bool> replace_program(const PackageFile& package) const;
  bool counts_as_update(const SemanticVersion& announced) const;

  std::shared_ptr<const UpdaterSettings> settings_;
  std::shared_ptr<const ProgramFacts> program_;
  UpdatePlatform platform_;
};

// The update component registered with the application: it reads and checks its settings once,
// when the application is built, and every command call obtains a fresh updater from it.
class UpdateComponent final : public Component {
 public:
  // `program_arguments`: the process's arguments as recorded at start, the program path first.
  explicit UpdateComponent(std::vector<std::string> program_arguments, UpdateTarget target = linux_update_target());

  // Reads `UpdaterSettings` under "updater" and the program's version. Throws std::runtime_error
  // with the cause when the settings break one of their rules: the program then does not start.
  void setup(const CompiledAppConfig& config) override;

  // Fails when there is no endpoint or the program's own file or its folder is unknown.
  Expected<Updater> obtain_updater(UpdatePlatform platform) const;

  // True where an update puts the new program file in the running one's place (Linux).
  bool replaces_program() const { return target_.hand_off == HandOff::ReplaceProgram; }

 private:
  std::vector<std::string> arguments_;
  UpdateTarget target_;
  std::shared_ptr<const UpdaterSettings> settings_;
  std::shared_ptr<const ProgramFacts> program_;
};

}  // namespace tormelbrook::update
