#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "lib/command_arguments.hpp"
#include "lib/command_outcome.hpp"
#include "lib/platform.hpp"

namespace tormelbrook {

// Settles one call of the page. Implementations take care of reaching the UI thread, so a task
// may settle from its own thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;
  virtual void reject(std::string message) = 0;

  // Settles once; later attempts are dropped.
  void settle(CommandOutcome outcome) {
    if (settled_.exchange(true)) return;
    if (outcome.ok()) {
      resolve(outcome.take_text());
    } else {
      reject(outcome.take_text());
    }
  }

 private:
  std::atomic<bool> settled_{false};
};

// One call of the page, addressed to the application's own commands.
struct Invocation {
  std::string command;
  CommandArguments arguments;
  // The web-view window whose page made the call; null when the caller is no web-view window.
  std::shared_ptr<WebViewWindow> calling_window;
  std::shared_ptr<Responder> responder;
};

}  // namespace tormelbrook
