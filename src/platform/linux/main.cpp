#include <iostream>

#include "gtk_framework.hpp"
#include "linux_services.hpp"
#include "program_starter.hpp"
#include "lib/app_config.hpp"
#include "lib/command_line_info.hpp"
#include "lib/product.hpp"
#include "lib/update/start_confirmation.hpp"
#include "lib/update/update_trial.hpp"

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
  // An update whose last session ended without a normal close gives way to the program it replaced.
  if (const auto program = linux_host::own_program_file();
      program && update::check_trial_at_start(*program) == update::TrialStart::restored) {
    std::cerr << "Tormelbrook PDF: Das Update wurde zurückgenommen, die vorige Version startet.\n";
    linux_host::start_in_place_of_this_process(*program, arguments);
  }
  linux_host::ProcessEnvironment environment;
  // On Linux "/" begins an absolute path, so only "-" marks a switch.
  StartupInputs inputs{arguments, &environment, &embedded_asset_table(), "-",
                       linux_webview_profile(APP_IDENTIFIER), update::linux_update_target()};
  linux_host::GtkFramework framework(arguments);
  const int code = run(inputs, framework, std::cerr);
  // Only a crash or a kill never gets here: that is what fails an update's trial.
  update::end_trial_session(code == EXIT_NORMAL && update::page_was_shown());
  linux_host::end_process(code);
}
