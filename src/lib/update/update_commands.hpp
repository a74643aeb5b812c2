#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/app_info.hpp"
#include "lib/command_outcome.hpp"
#include "lib/update/updater.hpp"

namespace tormelbrook::update {

// The answer of check_for_update: always all four keys, in this order.
struct UpdateCheckResult {
  std::string status;  // "available", "up-to-date", "unconfigured" or "offline"
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> message;
};

// Compact JSON with the keys in the order status, version, notes, message; absent values as null.
std::string to_json(const UpdateCheckResult& result);

// Never fails: every outcome is one of the four statuses. `component` is null when the
// application has no update component.
UpdateCheckResult check_for_update(const UpdateComponent* component, UpdatePlatform platform);

// The answer of install_update when it comes back: null (nothing newer), or the German sentence
// with which the call is rejected. A started installer ends the process instead.
struct NoNewerRelease {};
using InstallUpdateAnswer = std::variant<NoNewerRelease, std::string_view>;

// `restart` is the framework's restart, asked for only when an install comes back without a failure.
InstallUpdateAnswer install_update(const UpdateComponent* component, UpdatePlatform platform,
                                   const std::function<void()>& restart);

// What the platform and the framework give an updater of this application.
UpdatePlatform update_platform_of(const Application& app);

// Whether this copy of the program updates itself: not where an update would replace the program
// file and its folder takes no new file (a copy installed for every user).
UpdateChannel update_channel_of(const Application& app);

// The two commands as the dispatcher runs them: started on a worker of the task runtime, they go on
// on its blocking pool and settle the call from there. Whatever the page passes is ignored.
[[nodiscard]] TaskAnswer check_for_update_command(TaskCall& call);
[[nodiscard]] TaskAnswer install_update_command(TaskCall& call);

}  // namespace tormelbrook::update
