/*
 * Starts the program: clears stale web-view caches, collects PDF paths from the command line,
 * assembles the application with its components and task commands, builds the configuration on a
 * thread with an 8 MiB stack, then gives this thread to the framework's event loop.
 * webview_profile_folder picks the profile folder below the first usable environment variable, and
 * clear_stale_webview_data uses it to remove the stale folders. Failures before the event loop are
 * written to err and answered with EXIT_FAILED_START.
 */
#include "lib/startup.hpp"

#include <exception>
#include <memory>
#include <system_error>

#include "lib/product.hpp"
#include "lib/system_calls.hpp"

namespace tormelbrook {

WebViewProfileLayout linux_webview_profile(std::string_view app_identifier) {
  // Example: with XDG_DATA_HOME unset and HOME=/home/u, the profile is /home/u/.local/share, then
  // the identifier, then webview.
  return WebViewProfileLayout{
      .bases = {{"XDG_DATA_HOME", ""}, {"HOME", ".local/share"}},
      .below = {std::string(app_identifier), "webview"},
      // WebKit's counterparts of "Service Worker", "Cache" and "Code Cache"; local storage stays.
      .stale = {"serviceworkers", "cache/CacheStorage", "cache/WebKitCache"},
  };
}

std::optional<std::filesystem::path> webview_profile_folder(const Environment& environment,
                                                            const WebViewProfileLayout& layout) {
  for (const auto& [variable, below_value] : layout.bases) {
    auto value = environment.get(variable);
    // An unset or empty variable passes to the next candidate, so XDG_DATA_HOME="" falls back to
    // HOME.
    if (!value || value->empty()) continue;
    std::filesystem::path folder = std::filesystem::path(*value) / below_value;
    for (const auto& part : layout.below) folder /= part;
    return folder;
  }
  return std::nullopt;
}

void clear_stale_webview_data(const Environment& environment, const WebViewProfileLayout& layout) {
  auto profile = webview_profile_folder(environment, layout);
  if (!profile || layout.stale.empty()) return;
  std::error_code ignored;
  // The first stale folder is the marker: when it is missing, or its check fails, the others are
  // not touched.
  if (!std::filesystem::exists(*profile / layout.stale.front(), ignored)) return;
  // Errors go into the ignored code rather than throwing, so a folder that cannot be removed does
  // not stop the ones after it.
  for (const auto& folder : layout.stale) std::filesystem::remove_all(*profile / folder, ignored);
}

int run(const StartupInputs& inputs, Framework& framework, std::ostream& err) {
  // 1 and 2: before anything of the framework exists.
  clear_stale_webview_data(*inputs.environment, inputs.profile);
  auto startup_pdfs = std::make_unique<StartupPdfs>();
  StartupArguments named = collect_startup_arguments(inputs.arguments, inputs.switch_characters);
  startup_pdfs->paths = std::move(named.paths);
  startup_pdfs->skipped = std::move(named.skipped);

  // 3: assembly.
  ApplicationBuilder builder;
  // The collected paths and skipped names are handed to the builder to be managed with the
  // application.
  builder.manage(std::move(startup_pdfs));
  register_components(builder, inputs.arguments, inputs.update_target);
  TaskCommandTable task_commands;
  register_task_commands(task_commands);
  builder.set_task_commands(std::move(task_commands));

  // 4: the configuration, on a thread with a large stack.
  std::optional<CompiledAppConfig> config;
  std::string config_failure;
  // The exception is caught on the configuration thread and brought back as text; a missing
  // configuration with empty text still fails below.
  auto thread_failure = system_calls::run_on_own_thread("app-config", CONFIGURATION_THREAD_STACK, [&] {
    try {
      config = create_app_config(*inputs.assets);
    } catch (const std::exception& e) {
      config_failure = e.what();
    }
  });
  // Set only when the thread itself could not be created.
  if (thread_failure) {
    err << "unable to create thread with 8MiB stack: " << *thread_failure << std::endl;
    return EXIT_FAILED_START;
  }
  if (!config) {
    err << config_failure << '\n' << "creating the compiled application configuration failed" << std::endl;
    return EXIT_FAILED_START;
  }

  // 5: the framework takes over this thread.
  try {
    // Only ApplicationBuildError is caught here; any other exception leaves run.
    return framework.run(std::move(builder), std::move(*config));
  } catch (const ApplicationBuildError& e) {
    err << START_FAILED_MESSAGE << ": " << e.what() << std::endl;
    return EXIT_FAILED_START;
  }
}

}  // namespace tormelbrook
