#include <iostream>

#include "gtk_framework.hpp"
#include "linux_services.hpp"
#include "lib/product.hpp"

int main(int argc, char** argv) {
  using namespace tormelbrook;
  std::vector<std::string> arguments(argv, argv + argc);
  linux_host::ProcessEnvironment environment;
  // On Linux "/" begins an absolute path, so only "-" marks a switch.
  StartupInputs inputs{arguments, &environment, &embedded_asset_table(), "-",
                       linux_webview_profile(APP_IDENTIFIER), update::linux_update_target()};
  linux_host::GtkFramework framework(arguments);
  linux_host::end_process(run(inputs, framework, std::cerr));
}
