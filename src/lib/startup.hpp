#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_config.hpp"
#include "lib/application.hpp"
#include "lib/asset_table.hpp"
#include "lib/product.hpp"
#include "lib/update/update_target.hpp"

namespace tormelbrook {

inline constexpr int EXIT_NORMAL = 0;
inline constexpr int EXIT_FAILED_START = 101;
inline constexpr std::string_view START_FAILED_MESSAGE = "Tormelbrook PDF konnte nicht gestartet werden";
// The cause after that message when there is no screen to show the window on.
inline constexpr std::string_view NO_DISPLAY_CAUSE =
    "Es ist keine grafische Oberfläche erreichbar (DISPLAY oder WAYLAND_DISPLAY fehlt oder führt zu keiner).";
inline constexpr std::size_t CONFIGURATION_THREAD_STACK = 8388608;  // 8 MiB

// Reads the process environment; a fake in tests.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value, or nothing when it is not set or is no valid UTF-8.
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// Where a web view keeps its profile and which of its folders go stale.
struct WebViewProfileLayout {
  // Candidates for the folder that holds the application's data folder, first set one wins:
  // an environment variable and a path to join below its value.
  std::vector<std::pair<std::string, std::filesystem::path>> bases;
  std::vector<std::string> below;   // path from there to the profile folder
  std::vector<std::string> stale;   // removed in this order, only when the first one exists
};

// WebKitGTK: the data folder the program gives its web view below the XDG data home.
WebViewProfileLayout linux_webview_profile(std::string_view app_identifier);

// The profile folder of the layout, or nothing when no base variable is usable.
std::optional<std::filesystem::path> webview_profile_folder(const Environment& environment,
                                                            const WebViewProfileLayout& layout);

// Removes a service worker and the caches an early version of the page may have left, so they
// cannot serve outdated files. Never fails: every problem is passed over.
void clear_stale_webview_data(const Environment& environment, const WebViewProfileLayout& layout);

// The framework that builds the application and runs its event loop on this thread.
class Framework {
 public:
  virtual ~Framework() = default;
  // Returns the exit code once the event loop has ended. Throws ApplicationBuildError when the
  // application cannot be built; reports its own fatal errors and answers 101 for those.
  virtual int run(ApplicationBuilder builder, CompiledAppConfig config) = 0;
};

struct ApplicationBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StartupInputs {
  std::vector<std::string> arguments;  // the program path first
  const Environment* environment = nullptr;
  const AssetTable* assets = nullptr;
  std::string_view switch_characters;
  WebViewProfileLayout profile = linux_webview_profile(APP_IDENTIFIER);
  update::UpdateTarget update_target = update::linux_update_target();
};

// Hook for the parts of the assembly that other components add (the update component, which
// keeps the process's arguments for the installer it may start).
void register_components(ApplicationBuilder& builder, const std::vector<std::string>& arguments,
                         const update::UpdateTarget& update_target);

// The program's start: clean-up, command line, assembly, configuration on its own thread, then
// the framework's run. Answers the exit code; the caller ends the process with it.
int run(const StartupInputs& inputs, Framework& framework, std::ostream& err);

}  // namespace tormelbrook
