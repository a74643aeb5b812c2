/*
 * Serves the page's two update commands. Each builds an UpdatePlatform from the application's
 * services, asks the UpdateComponent for an updater, and checks for a newer release. The check
 * command answers its status as JSON; the install command downloads and installs the release and
 * then restarts the process. update_channel_of decides whether the program updates itself or
 * leaves its updates to the system's packages.
 */
#include "lib/update/update_commands.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "lib/product.hpp"
#include "lib/update/curl_http_client.hpp"
#include "lib/update/program_replacement.hpp"
#include "lib/update/update_messages.hpp"

namespace tormelbrook::update {
namespace {

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

UpdateCheckResult with_message(std::string status, std::string_view message) {
  return UpdateCheckResult{std::move(status), std::nullopt, std::nullopt, std::string(message)};
}

}  // namespace

std::string to_json(const UpdateCheckResult& result) {
  nlohmann::ordered_json object;
  object["status"] = result.status;
  // Keys keep this order and absent texts become null, so an up-to-date answer reads
  // {"status":"up-to-date","version":null,"notes":null,"message":...}.
  object["version"] = text_or_null(result.version);
  object["notes"] = text_or_null(result.notes);
  object["message"] = text_or_null(result.message);
  return object.dump();
}

UpdateCheckResult check_for_update(const UpdateComponent* component, UpdatePlatform platform) {
  // The component's failures are dropped here: the page learns only the status.
  if (component == nullptr) return with_message("unconfigured", messages::CHECK_UNCONFIGURED);
  auto updater = component->obtain_updater(std::move(platform));
  if (!updater) return with_message("unconfigured", messages::CHECK_UNCONFIGURED);
  auto outcome = updater->check();
  // Every failed check is reported as offline; an empty answer means there is no newer release.
  if (!outcome) return with_message("offline", messages::CHECK_OFFLINE);
  if (!(*outcome)) return with_message("up-to-date", messages::UP_TO_DATE);
  const AvailableUpdate& update = *(*outcome);
  return UpdateCheckResult{"available", update.version, update.notes, std::nullopt};
}

InstallUpdateAnswer install_update(const UpdateComponent* component, UpdatePlatform platform,
                                   const std::function<void()>& restart) {
  if (component == nullptr) return messages::INSTALL_UNCONFIGURED;
  auto updater = component->obtain_updater(std::move(platform));
  if (!updater) return messages::INSTALL_UNCONFIGURED;
  // The install runs its own check, so it installs whatever release the source offers at this
  // moment.
  auto outcome = updater->check();
  if (!outcome) return messages::INSTALL_CHECK_FAILED;
  // No newer release is not an error: the install command then resolves to null.
  if (!(*outcome)) return NoNewerRelease{};
  // The program has no progress to show: both callbacks do nothing.
  auto installed = updater->download_and_install(*(*outcome), nullptr, nullptr);
  if (!installed) return messages::INSTALL_FAILED;
  // Only reached when ending the process came back; a restart that returns has failed too.
  restart();
  return messages::INSTALL_FAILED;
}

UpdatePlatform update_platform_of(const Application& app) {
  const PlatformServices& services = app.platform();
  UpdatePlatform platform;
  // The user agent is a fixed prefix followed by the configured version of the running program.
  platform.http = std::make_shared<CurlHttpClient>("tormelbrook-pdf-updater/" + app.config().identity.version,
                                                   compiled_update_ca_bundle());
  platform.launcher = services.installer_launcher;
  platform.program_starter = services.program_starter;
  platform.executable_path = services.executable_path;
  platform.temporary_folder = []() -> std::optional<std::filesystem::path> {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    // The error_code overload is used, so a missing temporary folder gives nothing instead of
    // throwing.
    if (error) return std::nullopt;
    return folder;
  };
  // Kept on every platform so that the installer's parameters read the same everywhere.
  platform.system_root = []() -> std::optional<std::string> {
    const char* value = std::getenv("SYSTEMROOT");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  platform.cleanup_before_exit = services.cleanup_before_exit;
  ProcessControl* process = services.process;
  // The pointer is copied into the lambda; without a ProcessControl, exiting does nothing.
  platform.exit_process = [process] {
    if (process != nullptr) process->exit(0);
  };
  return platform;
}

UpdateChannel update_channel_of(const Application& app) {
  const UpdateComponent* component = app.component<UpdateComponent>();
  if (component == nullptr || !component->replaces_program()) return UpdateChannel::own;
  const auto& executable_path = app.platform().executable_path;
  auto executable = executable_path ? executable_path() : std::nullopt;
  // Only a known executable whose folder refuses new names leads to system packages; an unknown
  // path falls back to the program's own updates.
  return !executable || folder_takes_new_program(*executable) ? UpdateChannel::own : UpdateChannel::system_packages;
}

// Both commands wait on the network for as long as a transfer does not stall, so they run on the
// blocking pool and leave the workers to the other commands.
TaskAnswer check_for_update_command(TaskCall& call) {
  Application& app = call.app;
  return call.continue_blocking([&app] {
    UpdateCheckResult result = check_for_update(app.component<UpdateComponent>(), update_platform_of(app));
    return CommandOutcome::resolved(to_json(result));
  });
}

TaskAnswer install_update_command(TaskCall& call) {
  Application& app = call.app;
  return call.continue_blocking([&app] {
    ProcessControl* process = app.platform().process;
    InstallUpdateAnswer answer = install_update(app.component<UpdateComponent>(), update_platform_of(app), [process] {
      if (process != nullptr) process->restart();
    });
    // Every other answer is a message, because install_update returns only on failure: a
    // successful install ends in a restart that does not come back.
    if (std::holds_alternative<NoNewerRelease>(answer)) return CommandOutcome::null();
    return CommandOutcome::rejected(std::string(std::get<std::string_view>(answer)));
  });
}

}  // namespace tormelbrook::update
