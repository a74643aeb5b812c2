#pragma once

#include <string>
#include <vector>

#include "lib/startup.hpp"

namespace tormelbrook::linux_host {

// The desktop web-view framework on GTK 4 and WebKitGTK 6.0: builds the application, opens the
// main window with its web view, serves the embedded files under tormelbrook://tormelbrook.localhost
// and carries the page's calls to the dispatcher. Everything here runs on the UI thread.
class GtkFramework : public Framework {
 public:
  explicit GtkFramework(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  int run(ApplicationBuilder builder, CompiledAppConfig config) override;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace tormelbrook::linux_host
