/*
 * Runs the application's long commands and assembles the application. A task command reaches its
 * window through TaskCall::calling_window and may hand its remaining work to continue_blocking.
 * After that hand-off the detached job, not the dispatcher, settles the call through the
 * responder. ApplicationBuilder::build moves the collected parts into a new Application once every
 * component is set up.
 */
#include "lib/application.hpp"

namespace tormelbrook {

Expected<std::shared_ptr<WebViewWindow>> TaskCall::calling_window() const {
  if (!invocation.calling_window) return Failure{calling_window_failure_text(invocation.command)};
  return invocation.calling_window;
}

TaskAnswer TaskCall::continue_blocking(std::function<CommandOutcome()> rest) const {
  // The job captures the responder and command name by value and reads nothing through
  // `invocation` after this returns.
  app.task_runtime().spawn_blocking_detached(
      [rest = std::move(rest), responder = invocation.responder, command = invocation.command] {
        // Nothing may escape a detached job: the call is settled whatever happens.
        CommandOutcome outcome = CommandOutcome::null();
        try {
          outcome = rest();
        } catch (const std::exception& e) {
          outcome = CommandOutcome::rejected(task_failure_text(command, e.what()));
        } catch (...) {
          outcome = CommandOutcome::rejected(task_failure_text(command, "an unknown failure"));
        }
        responder->settle(std::move(outcome));
      });
  // No outcome here: the detached job settles the call.
  return std::nullopt;
}

std::string task_failure_text(std::string_view command, std::string_view cause) {
  return "command " + std::string(command) + " failed: " + std::string(cause);
}

void ApplicationBuilder::add_component(std::string name, std::unique_ptr<Component> component) {
  components_.emplace_back(std::move(name), std::move(component));
}

std::unique_ptr<Application> ApplicationBuilder::build(CompiledAppConfig config, PlatformServices services) {
  std::unique_ptr<Application> app(new Application());
  app->config_ = std::move(config);
  app->startup_pdfs_ = startup_pdfs_ ? std::move(startup_pdfs_) : std::make_unique<StartupPdfs>();
  for (auto& [name, component] : components_) {
    // Components are set up against the application's own copy of the configuration, in the order
    // added. The first that throws ends the build, the rest are never set up, and the new
    // application is freed.
    try {
      component->setup(app->config_);
    } catch (const std::exception& e) {
      throw std::runtime_error("the " + name + " component could not be set up: " + e.what());
    }
  }
  app->components_ = std::move(components_);
  app->task_commands_ = std::move(task_commands_);
  app->services_ = std::move(services);
  // The runtime is made only after every setup succeeded, so a failed build starts no workers.
  app->task_runtime_ = std::make_unique<TaskRuntime>(task_workers_);
  app->startup_pdf_budget_ = startup_pdf_budget_;
  return app;
}

}  // namespace tormelbrook
