#include <iostream>

#include "gtk_framework.hpp"
#include "linux_services.hpp"
#include "lib/app_config.hpp"
#include "lib/command_line_info.hpp"
#include "lib/product.hpp"
#include "lib/update/start_confirmation.hpp"

int main(int argc, char** argv) {
  using namespace tormelbrook;
  std::vector<std::string> arguments(argv, argv + argc);
  // Started by an update: confirmed once the window shows the page.
  update::take_start_confirmation();
  // Answered without a window, before anything of the program starts.
  if (auto answer = command_line_answer(arguments, compiled_program_version())) {
    std::cout << *answer;
    linux_host::end_process(EXIT_NORMAL);
  }
  linux_host::ProcessEnvironment environment;
  // On Linux "/" begins an absolute path, so only "-" marks a switch.
  StartupInputs inputs{arguments, &environment, &embedded_asset_table(), "-",
                       linux_webview_profile(APP_IDENTIFIER), update::linux_update_target()};
  linux_host::GtkFramework framework(arguments);
  linux_host::end_process(run(inputs, framework, std::cerr));
}
